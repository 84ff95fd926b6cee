/*
 * Answers the store's five POST routes from memory. A purchase creates a signed receipt that waits
 * in unfinished under its account until a finish request moves it to completed; the receipts route
 * lists the one or, for a restore, the other. Validation recomputes the signature, so it accepts
 * only receipts signed with this object's key. The route handlers hold a pointer to the store, so
 * it must outlive their use by the server.
 */
#pragma once

// A store server for the loopback HTTPS server: receipts signed with a key made for the run,
// unfinished ones kept per account, every product asked for on sale, the payments logged.

#include "Catalogue/StoreService.h"
#include "netserver/HttpsServer.h"

#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace qotest {

// Tries a quoted value first, then a bare number or lowercase word, so both "time":"5" and
// "time":5 give 5. A missing field gives an empty string. It expects no space after the colon, and
// the key goes into the pattern unescaped.
inline std::string jsonField(const std::string& body, const std::string& key) {
    std::smatch m;
    if (std::regex_search(body, m, std::regex("\"" + key + "\":\"([^\"]*)\"")))
        return m[1];
    if (std::regex_search(body, m, std::regex("\"" + key + "\":([0-9a-z]+)")))
        return m[1];
    return "";
}

struct LoopbackStore {
    // The time stays text so that the signed characters are exactly those sent. The state is not
    // signed, which lets a restore change it without spoiling the signature.
    struct Receipt {
        std::string id, product, account, time, signature;
        int state = 1;
    };
    unsigned char key[32];
    std::map<std::string, std::vector<Receipt>> unfinished;
    std::map<std::string, std::vector<Receipt>> completed;
    int next = 1;
    // The products paid for, in order.
    std::vector<std::string> payments;

    LoopbackStore() { RAND_bytes(key, sizeof key); }

    // Signs the four fields joined by bars, such as tx1|gold|ann|1700000000. The 32-byte result
    // becomes 64 lowercase hex digits, high half first: 0xA5 gives a5.
    std::string sign(const Receipt& r) const {
        const std::string text = r.id + "|" + r.product + "|" + r.account + "|" + r.time;
        unsigned char mac[32];
        unsigned n = 0;
        HMAC(EVP_sha256(), key, sizeof key, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
             mac, &n);
        static const char* hex = "0123456789abcdef";
        std::string out;
        for (unsigned i = 0; i < n; ++i) {
            out += hex[mac[i] >> 4];
            out += hex[mac[i] & 15];
        }
        return out;
    }
    // Writes the time as a bare number; jsonField reads the same digits back, so the signature
    // still matches when a client returns them.
    static std::string json(const Receipt& r) {
        return "{\"id\":\"" + r.id + "\",\"product\":\"" + r.product + "\",\"account\":\"" + r.account +
               "\",\"time\":" + r.time + ",\"state\":" + std::to_string(r.state) + ",\"signature\":\"" +
               r.signature + "\"}";
    }
    static std::string list(const std::vector<Receipt>& rs) {
        std::string out = "{\"transactions\":[";
        for (size_t i = 0; i < rs.size(); ++i)
            out += (i ? "," : "") + json(rs[i]);
        return out + "]}";
    }
    Receipt make(const std::string& account, const std::string& product) {
        Receipt r{"tx" + std::to_string(next++), product, account, "1700000000", "", 1};
        // Must follow the filling of all four signed fields, and come before the copy is stored,
        // so the stored and returned receipts agree.
        r.signature = sign(r);
        unfinished[account].push_back(r);
        return r;
    }

    void serve(qotest::HttpsServer& server) {
        // Every product asked for is sold at 0.99 USD.
        server.Route("POST", Store::kRouteProducts, [](const qotest::HttpRequestRecord& q) {
            std::string out = "{\"products\":[";
            std::smatch m;
            // The text between the brackets. A body without an ids list gives an empty product
            // list, not an error.
            std::string ids =
                std::regex_search(q.body, m, std::regex("\"ids\":\\[([^\\]]*)\\]")) ? m[1].str() : "";
            bool first = true;
            const std::regex quoted("\"([^\"]*)\"");
            // The iterator refers to ids and quoted without copying them, so both need to be named
            // variables that outlive the loop.
            for (std::sregex_iterator it(ids.begin(), ids.end(), quoted), end; it != end; ++it) {
                const std::string id = (*it)[1];
                // The title contains escaped quotes, so a client has to unescape it: product gold
                // is titled Table "gold".
                out += (first ? "" : ",") + std::string("{\"id\":\"") + id +
                       "\",\"price\":0.99,\"currency\":\"USD\",\"symbol\":\"$\",\"symbolFirst\":true,"
                       "\"title\":\"Table \\\"" +
                       id + "\\\"\"}";
                first = false;
            }
            return qotest::httpAnswer(200, out + "]}");
        });
        server.Route("POST", Store::kRoutePurchase, [this](const qotest::HttpRequestRecord& q) {
            payments.push_back(jsonField(q.body, "product"));
            return qotest::httpAnswer(
                200, list({make(jsonField(q.body, "account"), jsonField(q.body, "product"))}));
        });
        server.Route("POST", Store::kRouteValidate, [this](const qotest::HttpRequestRecord& q) {
            Receipt r{jsonField(q.body, "id"),
                      jsonField(q.body, "product"),
                      jsonField(q.body, "account"),
                      jsonField(q.body, "time"),
                      "",
                      1};
            // A changed id, product, account or time gives another signature. The refusal is still
            // a 200 answer, with valid set to false.
            const bool valid = sign(r) == jsonField(q.body, "signature");
            return qotest::httpAnswer(200, std::string("{\"valid\":") + (valid ? "true" : "false") + "}");
        });
        server.Route("POST", Store::kRouteFinish, [this](const qotest::HttpRequestRecord& q) {
            auto& open = unfinished[jsonField(q.body, "account")];
            // An id that isn't waiting changes nothing and still gets ok, so finishing twice does
            // no harm.
            for (size_t i = 0; i < open.size(); ++i)
                if (open[i].id == jsonField(q.body, "id")) {
                    // Copied before the erase, which destroys or overwrites this element; the loop
                    // then stops because the positions have shifted.
                    completed[open[i].account].push_back(open[i]);
                    open.erase(open.begin() + long(i));
                    break;
                }
            return qotest::httpAnswer(200, "{\"ok\":true}");
        });
        server.Route("POST", Store::kRouteReceipts, [this](const qotest::HttpRequestRecord& q) {
            const std::string account = jsonField(q.body, "account");
            if (jsonField(q.body, "restore") != "true")
                return qotest::httpAnswer(200, list(unfinished[account]));
            // A copy, so state 3 appears only in the restore answer and the stored receipts keep
            // theirs.
            std::vector<Receipt> all = completed[account];
            for (Receipt& r : all)
                r.state = 3;
            return qotest::httpAnswer(200, list(all));
        });
    }
};

} // namespace qotest
