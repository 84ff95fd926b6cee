/*
 * Turns push payloads into operations on a cPushNotificationQueue. Poll takes the launch payload
 * and then the files of the drop folder; each file is read by ReadSmallFile, parsed by
 * ReadPushPayload and handed to ProcessPushNotification, which splits the command at its
 * semicolons and lets Queue match the first field and check the rest. A payload that fails a check
 * is dropped without reaching the queue. LoadPushPayloadFile shares the reading and parsing but
 * queues nothing; a payload given to SetLaunchPayload waits there for the next Poll.
 */
#include "Catalogue/PushReceipt.h"

#include "Catalogue/CatalogueLog.h"
#include "Catalogue/StoreService.h"
#include "Events/SessionEvents.h"
#include "PlatformLib/LinuxPlatform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxFields = 64;
constexpr int kMaxDropFiles = 64;

// Fields between ";" (an empty text gives one empty field).
void SplitFields(const Qo::PureString& line, Qo::DynamicArray<Qo::PureString>& fields) {
    int start = 0;
    // Runs one step past the last character so that the end of the text closes the last field:
    // "A;;B" gives "A", "" and "B", and "A;" gives "A" and "". Fields after the 64th are dropped
    // silently.
    for (int i = 0; i <= line.getLength(); ++i) {
        if (i < line.getLength() && line[i] != ';')
            continue;
        if (fields.count >= kMaxFields)
            return;
        fields.add(line.subString(start, i - start));
        start = i + 1;
    }
}

// The integer at the front of the text (blanks skipped, saturated); 0 without one.
int FrontInteger(const Qo::PureString& text) {
    int i = 0;
    while (i < text.getLength() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.getLength() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    // Digits stop being added once the value passes 2147483648, which keeps it far inside long
    // long while the loop reads on. "99999999999" stops at 9999999999 and comes back as INT_MAX;
    // "-2147483648" is kept exactly.
    for (; i < text.getLength() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value <= (long long)INT_MAX + 1)
            value = value * 10 + (text[i] - '0');
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

bool Is(const Qo::PureString& field, const char* command) {
    return field.compareIgnoreCase(command) == 0;
}

// Queues the command of the fields; the name of the command queued, or null.
const char* Queue(const Qo::DynamicArray<Qo::PureString>& f, const sPushPayload& payload,
                  cPushNotificationQueue& queue) {
    // The count includes the command name, and a trailing ";" adds an empty field that breaks an
    // exact count. The name returned is a literal, not f[0], so the log line holds no text from
    // the payload.
    const int n = f.count;
    const Qo::String& id = payload.id;
    if (Is(f[0], "NewTableReleasedCommand")) {
        // Only this command insists on an id and on a table number of at least 1.
        // "NewTableReleasedCommand;12;0;KEY;UP" has 5 fields and passes; a table field without
        // digits reads as 0 and is refused.
        if (n != 5 || !payload.hasId || FrontInteger(f[1]) < 1)
            return nullptr;
        queue.TableReleased(id, FrontInteger(f[1]), FrontInteger(f[2]), Qo::String(f[3]), Qo::String(f[4]));
        return "NewTableReleasedCommand";
    }
    if (Is(f[0], "TexturedInformCommand")) {
        if (n != 3)
            return nullptr;
        queue.TexturedInform(id, Qo::String(f[1]), FrontInteger(f[2]));
        return "TexturedInformCommand";
    }
    if (Is(f[0], "OpenURLCommand")) {
        if (n != 3)
            return nullptr;
        queue.OpenURL(id, Qo::String(f[1]), Qo::String(f[2]));
        return "OpenURLCommand";
    }
    if (Is(f[0], "InformCommand")) {
        if (n != 2)
            return nullptr;
        queue.Inform(id, Qo::String(f[1]));
        return "InformCommand";
    }
    if (Is(f[0], "MultiTableReleasedCommand")) {
        if (n < 2)
            return nullptr;
        Qo::EmbeddedArray<Qo::String, 4> offers;
        // Offers start at field 2: with n = 4 two are filled and two stay as constructed. Fields
        // after the fourth offer are ignored.
        for (int i = 0; i < 4 && 2 + i < n; ++i)
            offers[i].set(f[2 + i]);
        queue.MultiTableReleased(id, Qo::String(f[1]), offers);
        return "MultiTableReleasedCommand";
    }
    if (Is(f[0], "ShowBundleCommand")) {
        if (n < 2)
            return nullptr;
        queue.ShowBundle(id, Qo::String(f[1]));
        return "ShowBundleCommand";
    }
    if (Is(f[0], "StartSkillzGameCommand")) {
        queue.StartSkillzGame(id);
        return "StartSkillzGameCommand";
    }
    return nullptr;
}

// The file whole when it is a regular file of at most 4 KiB.
bool ReadSmallFile(const char* path, Qo::DynamicArray<char>& bytes, Qo::String& error) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The checks
    // below use the descriptor, so they apply to the very file that is read.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error.set("cannot be opened");
        return false;
    }
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        error.set("is no regular file");
    else if (info.st_size > kMaxPushPayloadBytes) {
        error.set("is over 4096 bytes");
        ok = false;
    }
    if (ok) {
        bytes.resize(int(info.st_size));
        // An empty file skips the read and counts as read whole, which leaves the verdict to the
        // parser. A failed read gives -1 and a short one less than st_size; both are errors.
        const ssize_t got = info.st_size > 0 ? ::read(fd, bytes.items, size_t(info.st_size)) : 0;
        ok = got == info.st_size;
        if (!ok)
            error.set("cannot be read whole");
    }
    ::close(fd);
    return ok;
}

} // namespace

bool ReadPushPayload(const char* bytes, int n, sPushPayload& out) {
    // Cleared first, so a refused payload leaves none of the caller's earlier values behind.
    out = sPushPayload();
    if (n > kMaxPushPayloadBytes)
        return false;
    Store::sReplyRecord top, aps;
    bool hasAps = false;
    if (!Store::ReadObjectWithGroup(bytes, n, "aps", top, aps, hasAps))
        return false;
    out.hasAps = hasAps;
    if (const Qo::String* alert = aps.Find("alert"))
        out.alert = *alert;
    if (const Qo::String* command = aps.Find("p"))
        out.command = *command;
    // hasId tells an empty id from none at all, a difference Queue needs for table releases.
    if (const Qo::String* id = aps.Find("i")) {
        out.id = *id;
        out.hasId = true;
    }
    return true;
}

bool ProcessPushNotification(const sPushPayload* payload, bool started, cPushNotificationQueue& queue,
                             sPushSystemRecord& system) {
    ++system.badgeResets;
    ++system.localNotificationCancels;
    if (!payload || !payload->hasAps)
        return false;
    Qo::DynamicArray<Qo::PureString> fields;
    // An empty command still gives one empty field, which matches no command and is logged with a
    // count of 1.
    SplitFields(payload->command, fields);
    const char* queued = fields.count > 0 ? Queue(fields, *payload, queue) : nullptr;
    if (!queued) {
        CatalogueLogInfo("push: a payload with %n fields queues nothing", fields.count);
        return false;
    }
    CatalogueLogInfo("push: %n, %n fields", queued, fields.count);
    // Reached only after a command was queued, so a refused payload leaves the queue's flag as it
    // was.
    queue.SetStartWithNotification(started);
    return true;
}

void cPushRegistration::OnRegistered(const unsigned char* token, int n) {
    static const char digits[] = "0123456789abcdef";
    // Clearing first means that a report without a token also discards one stored earlier. Each
    // byte becomes two digits, high half first (0x3f gives "3f"), so n bytes fill exactly 2 * n
    // characters.
    m_DeviceToken.clear();
    if (token && n > 0) {
        char* text = m_DeviceToken.allocate(2 * n);
        for (int i = 0; i < n; ++i) {
            text[2 * i] = digits[token[i] >> 4];
            text[2 * i + 1] = digits[token[i] & 15];
        }
    }
    if (m_DeviceToken.isEmpty())
        cPushNotificationTokenReceiveFailedEvent(Qo::PureString("REGISTER_SUCCESS_BUT_NO_TOKEN")).Trigger();
}

void cPushRegistration::OnRegisterFailed(const Qo::PureString* description) {
    cPushNotificationTokenReceiveFailedEvent::ForError(description).Trigger();
    CatalogueLogWarning("push: registration failed");
}

Qo::String cPushStandIn::DefaultDropFolder() {
    char folder[512];
    // The bound given is 512 - 8 = 504; a folder within it plus the 5 characters of "/push" makes
    // at most 509, which fits the 512-byte buffer in Poll.
    const int n = PlatformLib::Linux::GetDataFolder(folder, int(sizeof folder) - 8);
    if (n <= 0)
        return Qo::String();
    Qo::String path(folder, n);
    path += Qo::PureString("/push");
    return path;
}

void cPushStandIn::SetLaunchPayload(const sPushPayload& payload) {
    m_Launch = payload;
    m_HasLaunch = true;
}

void cPushStandIn::Poll() {
    if (m_HasLaunch) {
        // Cleared before processing, so the launch payload is used up even when its command queues
        // nothing.
        m_HasLaunch = false;
        ProcessPushNotification(&m_Launch, true, m_Queue, m_System);
    }
    if (m_Folder.isEmpty())
        return;
    Qo::StringZeroTerminator<512> folder(m_Folder);
    DIR* dir = ::opendir(folder.get());
    if (!dir)
        return;
    // Names first, then each file in order: a payload may drop further files.
    Qo::DynamicArray<Qo::String> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        // Files beyond the 64th stay in the folder for a later Poll: 70 files are taken as 64 and
        // then 6. Name order therefore holds within one batch, not across batches.
        if (names.count >= kMaxDropFiles)
            break;
        names.add(Qo::String(entry->d_name));
    }
    ::closedir(dir);
    // An insertion sort, needed because readdir promises no order; the limit of 64 names keeps its
    // quadratic cost small.
    for (int i = 1; i < names.count; ++i)
        for (int j = i; j > 0 && names[j] < names[j - 1]; --j) {
            Qo::String swap(static_cast<Qo::String&&>(names[j]));
            names[j] = static_cast<Qo::String&&>(names[j - 1]);
            names[j - 1] = static_cast<Qo::String&&>(swap);
        }
    for (int i = 0; i < names.count; ++i) {
        Qo::String path(m_Folder);
        path += Qo::PureString("/");
        path += names[i];
        Qo::StringZeroTerminator<768> name(path);
        Qo::DynamicArray<char> bytes;
        Qo::String error;
        const bool read = ReadSmallFile(name.get(), bytes, error);
        // Taken once, whatever it holds.
        ::unlink(name.get());
        sPushPayload payload;
        if (!read || !ReadPushPayload(bytes.items, bytes.count, payload)) {
            CatalogueLogWarning("push: a dropped file is no payload; deleted");
            continue;
        }
        ProcessPushNotification(&payload, false, m_Queue, m_System);
    }
}

bool LoadPushPayloadFile(const Qo::PureString& path, sPushPayload& out, Qo::String& error) {
    Qo::DynamicArray<char> bytes;
    Qo::StringZeroTerminator<768> name(path);
    Qo::String why;
    // A path of 768 characters leaves no room for the terminator. The length is tested first, so
    // such a path is not opened and why stays empty until the next line fills it.
    if (path.getLength() >= 768 || !ReadSmallFile(name.get(), bytes, why)) {
        if (why.isEmpty())
            why.set("cannot be opened");
    } else if (!ReadPushPayload(bytes.items, bytes.count, out)) {
        why.set("is no push payload (a JSON object with an \"aps\" object of texts)");
    } else {
        return true;
    }
    error.set(path);
    error += Qo::PureString(": ");
    error += why;
    return false;
}
