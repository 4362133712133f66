#include "account/EmailPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <memory>
#include <pcre2.h>
#include <stdexcept>

namespace dc {

namespace {

// The game's original .NET expression, spelled for PCRE2 with the same meaning:
// - .NET's conditionals (?(")...) and (?(\[)...) test a look-ahead: (?(?=")...) and (?(?=\[)...);
// - .NET's \w is [\p{L}\p{Mn}\p{Nd}\p{Pc}] and its \d is \p{Nd} (Unicode, not ASCII);
// - "." stops at "\n" only, and "$" also matches before a final "\n", in both.
constexpr const char* kPattern =
    R"re(^(?(?=")(".+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\p{L}\p{Mn}\p{Nd}\p{Pc}])*))re"
    R"re((?<=[0-9a-z])@))(?(?=\[)(\[(\p{Nd}{1,3}\.){3}\p{Nd}{1,3}\])|(([0-9a-z][-\p{L}\p{Mn}\p{Nd}\p{Pc}]*)re"
    R"re([0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))$)re";

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

const pcre2_code* Compiled() {
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(context, PCRE2_NEWLINE_LF);
        pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED,
                                             PCRE2_UTF | PCRE2_UCP, &error, &offset, context);
        pcre2_compile_context_free(context);
        if (!compiled) throw std::logic_error("the e-mail pattern does not compile");
        return std::unique_ptr<pcre2_code, CodeDeleter>(compiled);
    }();
    return code.get();
}

} // namespace

bool IsValidRegistrationEmail(std::string_view email) {
    const pcre2_code* code = Compiled();
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
    // Invalid UTF-8 makes pcre2_match fail with an error code: refused.
    const int result =
        pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(email.data()), email.size(), 0, 0, match, nullptr);
    pcre2_match_data_free(match);
    return result >= 0;
}

} // namespace dc
