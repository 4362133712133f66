/*
 * Delivers queued mail from the outbox table over SMTP with libcurl. A worker thread started by
 * the constructor runs SendPending, sleeps up to a second and repeats until the destructor stops
 * it. SendPending reads a batch, passes each message to Send and marks those that were accepted,
 * so the table itself is the retry queue. The mutex guards only the stop flag.
 */
#include "server/backend/OutboxSender.h"

#include "server/backend/Backend.h"
#include "server/common/Log.h"

#include <cstring>
#include <curl/curl.h>

namespace dc::server {
namespace {

struct Upload {
    std::string text;
    size_t offset = 0;
};

// libcurl calls this repeatedly, and a return of 0 ends the message. With a 16384-byte buffer, a
// text of 20000 bytes goes out as 16384, then 3616, then 0.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    size_t length = std::min(size * count, upload->text.size() - upload->offset);
    std::memcpy(buffer, upload->text.data() + upload->offset, length);
    upload->offset += length;
    return length;
}

// The address inside "Name <address>", or the whole text.
std::string AddressOf(const std::string& mailbox) {
    // For "Name <x>" the brackets are at 5 and 7, so one character from position 6 is returned.
    size_t open = mailbox.find('<');
    size_t close = mailbox.find('>', open);
    return open == std::string::npos || close == std::string::npos
               ? mailbox
               : mailbox.substr(open + 1, close - open - 1);
}

} // namespace

OutboxSender::OutboxSender(Database& database, SmtpSettings settings)
    : database(database), settings(std::move(settings)) {
    worker = std::thread([this] {
        std::unique_lock lock(mutex);
        while (!stopping) {
            // Unlocked while sending, so the destructor can set the flag during a round.
            lock.unlock();
            // An exception that left the thread function would end the whole process.
            try {
                SendPending();
            } catch (const std::exception& e) {
                LogEvent("warn", "outbox_round_failed", {{"reason", e.what()}});
            }
            lock.lock();
            // The predicate ends the wait at once when stopping was set during the round, even
            // though that notification came before the wait.
            wake.wait_for(lock, std::chrono::seconds(1), [this] { return stopping; });
        }
    });
}

OutboxSender::~OutboxSender() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // The flag is checked between rounds, so join waits for a round in progress to finish.
    worker.join();
}

int OutboxSender::SendPending() {
    SqlRows pending;
    // The rows are copied out first, so no database read stays open during the slow SMTP work.
    // With 45 messages waiting and no failures, the rounds send 20, 20 and 5.
    database.Read([&](SqlSession& sql) {
        pending = sql.Query("SELECT id, recipient, subject, body FROM outbox WHERE sent_ms IS NULL "
                            "ORDER BY created_ms LIMIT 20");
    });
    int sent = 0;
    for (const SqlRow& message : pending) {
        if (!Send(message.Text(1), message.Text(2), message.Text(3))) continue;
        // Marked one by one right after sending, so a later failure in the batch does not cause
        // this message to be sent again.
        database.Write([&](SqlSession& sql) {
            sql.Query("UPDATE outbox SET sent_ms = $1 WHERE id = $2", {NowMillis(), message.Text(0)});
        });
        LogEvent("info", "outbox_message_sent", {{"message", message.Text(0)}});
        ++sent;
    }
    return sent;
}

bool OutboxSender::Send(const std::string& recipient, const std::string& subject, const std::string& body) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    // Lines end in CRLF; libcurl escapes lines that start with a dot.
    std::string text = "From: " + settings.from + "\r\nTo: <" + recipient + ">\r\nSubject: " + subject +
                       "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    // SMTP needs CRLF, so "a\nb" becomes "a\r\nb". The body is expected to use bare "\n"; an
    // existing "\r\n" would gain a second "\r".
    for (char c : body) {
        if (c == '\n')
            text += "\r\n";
        else
            text += c;
    }
    Upload upload{text};
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + recipient + ">").c_str());
    // The envelope sender takes the bare address, while the From header keeps the display name.
    std::string from = "<" + AddressOf(settings.from) + ">";
    curl_easy_setopt(curl, CURLOPT_URL, settings.url.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    // libcurl copies string options but not this list or the upload data, so both must live until
    // curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a multi-threaded
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!settings.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
        // With credentials set, TLS is required: the transfer fails if the server does not offer
        // it.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    }
    CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) LogEvent("warn", "outbox_send_failed", {{"reason", curl_easy_strerror(result)}});
    return result == CURLE_OK;
}

} // namespace dc::server
