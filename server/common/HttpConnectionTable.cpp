/*
 * Keeps count of open connections in total and per client address, and queues the idle ones so
 * that a cap can be met by closing the longest idle. A connection enters through Admit, moves in
 * and out of the idle queues through SetIdle, and is uncounted by Leave. Closing one here only
 * unqueues it and asks it to close; it counts until its own Leave.
 */
#include "server/common/HttpConnectionTable.h"

#include "server/common/HttpConnection.h"

namespace dc::server {

void HttpConnectionTable::ForgetIdle(HttpConnection* connection, Address& address) {
    auto entry = idleEntries.find(connection);
    if (entry == idleEntries.end()) return;
    address.idle.erase(entry->second.inAddress);
    idle.erase(entry->second.inAll);
    idleEntries.erase(entry);
}

// The mutex is held during CloseSoon and is not recursive, so CloseSoon must not call back into
// the table on this thread.
void HttpConnectionTable::CloseIdle(HttpConnection* connection, Address& address) {
    ForgetIdle(connection, address);
    connection->CloseSoon();
}

bool HttpConnectionTable::Admit(HttpConnection* connection, const std::string& addressText) {
    std::lock_guard lock(mutex);
    Address& address = addresses[addressText];
    if (address.count >= perAddress) {
        if (address.idle.empty()) {
            if (address.count == 0) addresses.erase(addressText);
            return false;
        }
        CloseIdle(address.idle.front(), address);
    } else if (int(all.size()) >= maxTotal) {
        if (idle.empty()) {
            // Drops the entry that the lookup above has just created for a new address.
            if (address.count == 0) addresses.erase(addressText);
            return false;
        }
        HttpConnection* oldest = idle.front();
        CloseIdle(oldest, addresses.at(oldest->address()));
    }
    ++address.count;
    all.insert(connection);
    return true;
}

void HttpConnectionTable::Leave(HttpConnection* connection, const std::string& addressText) {
    std::lock_guard lock(mutex);
    // Nothing happens for a connection that was refused or has already left, so the count drops
    // once per admission.
    if (!all.erase(connection)) return;
    auto address = addresses.find(addressText);
    ForgetIdle(connection, address->second);
    if (--address->second.count == 0) addresses.erase(address);
}

void HttpConnectionTable::SetIdle(HttpConnection* connection, const std::string& addressText, bool isIdle) {
    std::lock_guard lock(mutex);
    auto address = addresses.find(addressText);
    if (address == addresses.end() || !all.contains(connection)) return;
    bool wasIdle = idleEntries.contains(connection);
    if (isIdle == wasIdle) return;
    if (!isIdle) return ForgetIdle(connection, address->second);
    Idle entry;
    // List iterators survive changes to other elements, so ForgetIdle can unlink from the middle
    // without a search.
    entry.inAddress = address->second.idle.insert(address->second.idle.end(), connection);
    entry.inAll = idle.insert(idle.end(), connection);
    idleEntries.emplace(connection, entry);
}

void HttpConnectionTable::CloseAll() {
    std::lock_guard lock(mutex);
    for (HttpConnection* connection : all)
        connection->CloseSoon();
}

int HttpConnectionTable::idleCount() {
    std::lock_guard lock(mutex);
    return int(idle.size());
}

int HttpConnectionTable::open() {
    std::lock_guard lock(mutex);
    return int(all.size());
}

} // namespace dc::server
