#include "App/FeedbackMail.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>

namespace {

void appendLine(Qo::String& out, const char* key, const Qo::PureString& value) {
    out += Qo::PureString(key);
    out += Qo::PureString(":");
    out += value;
    out += '\n';
}

void appendNumberLine(Qo::String& out, const char* key, unsigned long long value) {
    char text[32];
    const int n = snprintf(text, sizeof text, "%llu", value);
    appendLine(out, key, Qo::PureString(text, n));
}

void appendEncoded(Qo::String& out, const Qo::PureString& text) {
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < text.getLength(); ++i) {
        const unsigned char c = (unsigned char)text[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

} // namespace

Qo::String buildFeedbackBody(const FeedbackMailFacts& facts) {
    Qo::String body("");
    appendLine(body, "GameTitle", facts.title);
    appendNumberLine(body, "GameVersion", (unsigned long long)(long long)facts.version);
    appendLine(body, "DeviceType", facts.deviceType);
    appendLine(body, "OSVersion", facts.osVersion);
    appendNumberLine(body, "DeviceID", facts.deviceId);
    appendNumberLine(body, "UserID", facts.userId);
    appendNumberLine(body, "AppID", (unsigned long long)kFeedbackAppID);
    if (body.getLength() > kFeedbackBodyLimit)
        body = Qo::PureString(body.getText(), kFeedbackBodyLimit);
    return body;
}

Qo::DynamicArray<Qo::String> listFeedbackAttachments(const Qo::PureString& folder) {
    Qo::DynamicArray<Qo::String> names;
    char path[4096];
    if (folder.getLength() == 0 || folder.getLength() >= int(sizeof path))
        return names;
    memcpy(path, folder.getText(), size_t(folder.getLength()));
    path[folder.getLength()] = 0;
    DIR* dir = opendir(path);
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const int n = int(strlen(entry->d_name));
        if (n >= 4 && strcmp(entry->d_name + n - 4, ".txt") == 0)
            names.add(Qo::String(entry->d_name, n));
    }
    closedir(dir);
    return names;
}

Qo::String buildMailtoAddress(const Qo::PureString& recipient, const Qo::PureString& subject,
                              const Qo::PureString& body) {
    Qo::String out("mailto:");
    appendEncoded(out, recipient);
    out += Qo::PureString("?subject=");
    appendEncoded(out, subject);
    out += Qo::PureString("&body=");
    appendEncoded(out, body);
    return out;
}
