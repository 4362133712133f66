/*
 * Runs a script by splitting each line into words and turning the first word into a Driver call,
 * stopping at the first failure. RunFile loads the text and hands it to Run, which passes each
 * line through Split and then Execute; Until has its own loop because it has to let time pass.
 * Failures travel up as strings, empty meaning success, and Run adds the line number. The lines
 * share one world and one Driver, so each starts from the state the earlier ones left.
 */
#include "engine/testing/ScriptRunner.h"

#include "engine/core/AtomicFile.h"
#include "engine/core/World.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>

namespace dc {

namespace {
// The whole word has to be a finite number: "1.5s" fails because parsing stops before the end, and
// "inf" and "nan", which from_chars accepts, fail isfinite. `value` may have been overwritten even
// when this returns false.
bool ParseNumber(const std::string& word, double& value) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Words from `first` on, joined by single spaces.
std::string Rest(const std::vector<std::string>& words, std::size_t first) {
    // Stays empty when `first` is past the last word, so "type PATH" with no text clears the
    // field. Blanks between unquoted words come out as one space; quotes keep them as written.
    std::string text;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (i > first) text += ' ';
        text += words[i];
    }
    return text;
}

// Reached for a known command with bad arguments as well as for an unknown name: "wait soon" gives
// "usage: wait SECONDS", "jump 3" gives "unknown command jump". A command added to Execute needs a
// row here too, or its misuse is reported as unknown.
std::string Usage(const std::string& command) {
    static const std::pair<const char*, const char*> usages[] = {
        {"click", "click PATH"},
        {"click-at", "click-at X Y"},
        {"drag", "drag X0 Y0 X1 Y1"},
        {"key", "key NAME"},
        {"type", "type PATH TEXT"},
        {"wait", "wait SECONDS"},
        {"until", "until PATH active|inactive|text=TEXT [TIMEOUT]"},
        {"expect-text", "expect-text PATH TEXT"},
        {"expect-log", "expect-log TEXT"},
        {"screenshot", "screenshot FILE"},
    };
    for (auto& [name, usage] : usages) {
        if (command == name) return std::string("usage: ") + usage;
    }
    return "unknown command " + command;
}
} // namespace

std::vector<std::string> ScriptRunner::Split(std::string_view line, std::string& error) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from `word` being empty, so that "" still counts as a word. A quote may also open
    // in the middle of one: text="a b" is the single word text=a b.
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // A backslash at the very end of the line has nothing to escape and is kept as a
            // character, as it is anywhere outside quotes.
            if (c == '\\' && i + 1 < line.size()) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            // Blanks include '\r', so lines ending in CRLF split the same way as those ending in
            // LF.
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is cleared before the next word
            // starts.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // `error` is written only on failure; the caller has to pass it in empty.
    if (quoted) error = "unclosed quote";
    if (inWord) words.push_back(std::move(word));
    return words;
}

ScriptRunner::Result ScriptRunner::RunFile(const std::filesystem::path& file) {
    std::string script;
    if (!ReadWholeFile(file, script)) return {false, 0, "cannot read the script " + file.string()};
    return Run(script);
}

ScriptRunner::Result ScriptRunner::Run(std::string_view script) {
    std::istringstream lines{std::string(script)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::string error;
        auto words = Split(line, error);
        if (!error.empty()) return {false, number, error};
        // Past this point words[0] exists, which Execute relies on. A '#' starts a comment only at
        // the first word; later in a line it is an ordinary argument.
        if (words.empty() || words[0].starts_with('#')) continue;
        std::string failure = Execute(words);
        if (!failure.empty()) return {false, number, failure};
    }
    return {};
}

std::string ScriptRunner::Execute(const std::vector<std::string>& words) {
    const std::string& command = words[0];
    std::size_t args = words.size() - 1;
    // The Driver's error is read only after a failed call, since it describes the last failure and
    // not the last call.
    auto failed = [this](bool ok) { return ok ? std::string() : driver_.error(); };
    // Input commands run a frame after acting, as a player's touch is seen
    // by the frame that follows it.
    auto input = [&](bool ok) {
        // A failed command runs no frame, so the world stays at the moment of the failure.
        if (ok) world_.tick();
        return failed(ok);
    };
    if (command == "click" && args == 1) return input(driver_.Click(words[1]));
    if (command == "click-at" && args == 2) {
        double x, y;
        if (!ParseNumber(words[1], x) || !ParseNumber(words[2], y)) return Usage(command);
        return input(driver_.ClickAt(static_cast<float>(x), static_cast<float>(y)));
    }
    if (command == "drag" && args == 4) {
        double at[4];
        for (int i = 0; i < 4; ++i)
            if (!ParseNumber(words[i + 1], at[i])) return Usage(command);
        // Drag reports no result, so the command succeeds whatever lies under the two points.
        driver_.Drag({float(at[0]), float(at[1])}, {float(at[2]), float(at[3])});
        return input(true);
    }
    if (command == "key" && args == 1) {
        driver_.Key(words[1]);
        return input(true);
    }
    if (command == "type" && args >= 1) return input(driver_.Type(words[1], Rest(words, 2)));
    if (command == "wait" && args == 1) {
        double seconds;
        if (!ParseNumber(words[1], seconds) || seconds < 0) return Usage(command);
        driver_.Advance(seconds);
        return {};
    }
    if (command == "until" && (args == 2 || args == 3)) return Until(words);
    if (command == "expect-text" && args >= 1) {
        std::string expected = Rest(words, 2);
        auto text = driver_.Text(words[1]);
        if (!text) return "no text at " + words[1];
        if (*text != expected)
            return "expected text \"" + expected + "\" at " + words[1] + ", found \"" + *text + "\"";
        return {};
    }
    if (command == "expect-log" && args >= 1) {
        std::string expected = Rest(words, 1);
        return driver_.LogContains(expected) ? std::string()
                                             : "the log has no line with \"" + expected + "\"";
    }
    // Uses `failed` and not `input`: a screenshot is no player action and runs no frame.
    if (command == "screenshot" && args == 1) return failed(driver_.Screenshot(words[1]));
    return Usage(command);
}

std::string ScriptRunner::Until(const std::vector<std::string>& words) {
    const std::string& path = words[1];
    const std::string& condition = words[2];
    double timeout = defaultTimeout;
    if (words.size() == 4 && (!ParseNumber(words[3], timeout) || timeout < 0)) return Usage("until");
    std::function<bool()> met;
    if (condition == "active") {
        // `path` refers into `words`, which outlives the loop below, so capturing by reference
        // holds here.
        met = [&] { return driver_.IsActive(path); };
    } else if (condition == "inactive") {
        met = [&] { return !driver_.IsActive(path); };
    } else if (condition.starts_with("text=")) {
        std::string expected = condition.substr(5);
        // `expected` is copied because it goes out of scope before the loop calls this. A missing
        // text is nullopt, which equals no string, so even "text=" keeps waiting until the object
        // exists.
        met = [this, &path, expected] { return driver_.Text(path) == expected; };
    } else {
        return Usage("until");
    }
    double deadline = world_.unscaledNow() + timeout;
    // The condition is tested before the deadline, so one already met takes no time, a timeout of
    // 0 is a single check, and the state at the deadline still counts.
    while (!met()) {
        if (world_.unscaledNow() >= deadline - kTimeEpsilon) {
            std::ostringstream message;
            message << "timed out after " << timeout << " s waiting for " << path << " " << condition;
            return message.str();
        }
        // The last step is cut to the time left: with a step of 0.2 and a timeout of 0.5 the steps
        // are 0.2, 0.2 and 0.1. The epsilon above absorbs the rounding of such sums.
        world_.advance(std::min(world_.clock().virtualStep(), deadline - world_.unscaledNow()));
    }
    return {};
}

int RunScriptFile(World& world, const std::filesystem::path& file, std::ostream& out) {
    ScriptRunner runner(world);
    const ScriptRunner::Result result = runner.RunFile(file);
    if (!result.ok) out << file.string() << ":" << result.line << ": " << result.message << "\n";
    return result.ok ? 0 : 1;
}

} // namespace dc
