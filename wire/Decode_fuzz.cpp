// Feeds arbitrary bytes to every decoder that faces the network; a decoded message must encode
// back to exactly the same bytes.
#include "wire/ChatMessages.h"
#include "wire/RelayMessages.h"

#include <cstdlib>

namespace {
template <class Variant>
void Check(std::span<const uint8_t> bytes) {
    auto decoded = dc::wire::Decode<Variant>(bytes);
    if (!decoded.message) return;
    dc::wire::Bytes again = dc::wire::EncodeAny(*decoded.message);
    if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    Check<dc::wire::RelayClientMessage>(bytes);
    Check<dc::wire::RelayServerMessage>(bytes);
    Check<dc::wire::ChatClientMessage>(bytes);
    Check<dc::wire::ChatServerMessage>(bytes);
    return 0;
}
