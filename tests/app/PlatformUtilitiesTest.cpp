#include "App/PlatformUtilities.h"
#include "App/FeedbackMail.h"
#include "App/OSFeatures.h"
#include "App/SaveLeftovers.h"

#include "App/Applet.h"
#include "App/CatalogueSeams.h"
#include "App/GameObject.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"

#include "PlatformLib/LinuxPlatform.h"
#include "PlatformLib/ShellServices.h"

#include "support/Environment.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Copies by the reported length, so zero bytes inside the text survive. A string with a null text
// has to report length 0, as the length is also applied to the empty literal.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// Gives only the permission bits, so the result compares directly with 0700 or 0600. A path that
// cannot be examined gives -1, which equals no mode.
int modeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

struct RecordingLauncher : UrlLauncher {
    std::vector<std::string> opened;
    bool works = true;
    // The address is recorded even when the launch is scripted to fail, so the list shows what
    // reached the launcher and not what succeeded.
    bool launch(const char* url) override {
        opened.push_back(url);
        return works;
    }
};

// A home of its own with the XDG variables unset; documents in it.
struct PlatformTest : ::testing::Test {
    qotest::TempDir home;
    qotest::Environment env;
    RecordingLauncher launcher;
    cOSFeatures features;
    void SetUp() override {
        // The only hosts that the address checks accept in these tests. A new test address needs
        // its host here, or it is refused before the launcher sees it.
        for (const char* host : {"example.org", "e.org", "video.example", "promo.example"})
            features.AddAllowedHost(Qo::PureString(host));
        SetOSFeatures(&features);
        env.set("HOME", home.path().c_str());
        env.set("XDG_CACHE_HOME", nullptr);
        env.set("XDG_CONFIG_HOME", nullptr);
        env.set("XDG_DATA_HOME", nullptr);
        setDocumentPath(Qo::PureString((home.path() + "/docs").c_str()));
        setUrlLauncher(&launcher);
    }
    // The installed launcher and features are members of the fixture, so the global pointers to
    // them are cleared before they are destroyed. The seams are reset as well, since tests point
    // them at their own local objects.
    void TearDown() override {
        setDocumentPath(Qo::PureString());
        setUrlLauncher(nullptr);
        setMemInfoPath(Qo::PureString());
        SetOSFeatures(nullptr);
        Seams::reset();
    }
};

TEST_F(PlatformTest, FoldersFollowXdgWithHomeDefaultsAndAreMadePrivate) {
    EXPECT_EQ(str(getLibraryPath()), home.path() + "/docs/Library");
    EXPECT_EQ(modeOf(home.path() + "/docs/Library"), 0700);

    // Unset, empty or relative: the home default.
    for (const char* value : {(const char*)nullptr, "", "relative/cache"}) {
        // All three values have to lead to the same folders. A relative value is ignored too, as
        // the XDG specification requires, and not resolved against the working directory.
        env.set("XDG_CACHE_HOME", value);
        env.set("XDG_CONFIG_HOME", value);
        EXPECT_EQ(str(getLibraryCachesPath()), home.path() + "/.cache/pinball");
        EXPECT_EQ(str(getUserDefaultsPath()), home.path() + "/.config/pinball");
    }
    EXPECT_EQ(modeOf(home.path() + "/.cache/pinball"), 0700);
    EXPECT_EQ(modeOf(home.path() + "/.config/pinball"), 0700);

    const std::string xdg = home.path() + "/xdg";
    env.set("XDG_CACHE_HOME", (xdg + "/cache").c_str());
    env.set("XDG_CONFIG_HOME", (xdg + "/config").c_str());
    EXPECT_EQ(str(getLibraryCachesPath()), xdg + "/cache/pinball");
    EXPECT_EQ(str(getUserDefaultsPath()), xdg + "/config/pinball");
    EXPECT_EQ(modeOf(xdg + "/cache/pinball"), 0700);

    // The shell's platform seam is the real thing by default.
    EXPECT_EQ(str(Seams::current.platform->libraryCachesPath()), xdg + "/cache/pinball");
    EXPECT_EQ(str(Seams::current.platform->libraryPath()), home.path() + "/docs/Library");
}

// ---- interrupted saves ----

// A save that a kill -9 stops: the child lets a number of 256 KiB writes through, or reaches
// the flush or the rename, and then kills itself (no handler or destructor runs).
namespace killed {
constexpr size_t chunk = 256 << 10;
// Number of writes let through before the kill. 0 kills at the first write with nothing written;
// -1 only counts further away from 0 and so means no kill here.
int writesLeft = -1;
bool atFlush = false, atRename = false;
ssize_t write(int fd, const void* bytes, size_t n) {
    // Compares before counting down: with 3 left, three writes pass and the fourth call kills the
    // process.
    if (writesLeft-- == 0)
        ::kill(::getpid(), SIGKILL);
    // Writes at most one chunk and returns the shorter count, so the save has to continue from
    // where the write ended. That gives it many points at which it can be stopped.
    return ::write(fd, bytes, n < chunk ? n : chunk);
}
int fsync(int fd) {
    if (atFlush)
        ::kill(::getpid(), SIGKILL);
    return ::fsync(fd);
}
int rename(const char* from, const char* to) {
    if (atRename)
        ::kill(::getpid(), SIGKILL);
    return ::rename(from, to);
}
} // namespace killed

// Sorted because directory iteration has no defined order; without it two equal folders could
// compare as different. Folders and links are listed by name along with the files.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as empty, so a lost file fails the comparison with its
// expected text.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(PlatformTest, ASaveKilledAnywhereKeepsTheOldFileAndTheNextStartRemovesItsTemporaryFile) {
    const std::string docs = home.path() + "/docs";
    std::filesystem::create_directories(docs);
    const std::string path = docs + "/profile.dat";
    const std::string old(1000, 'o');
    std::ofstream(path, std::ios::binary) << old;
    // Not the safe save's temporary files: a shorter random part, a folder and a link.
    std::ofstream(docs + "/notes.qosave-abc") << "mine";
    std::filesystem::create_directory(docs + "/keep.qosave-Folder");
    std::filesystem::create_symlink(path, docs + "/link.qosave-AbC123");
    // Taken after the lookalikes are made, so comparing with it later shows both that the leftover
    // went and that the lookalikes stayed.
    const std::vector<std::string> before = filesIn(docs);
    const std::string fresh(18 * killed::chunk, 'n'); // 4.5 MiB in 18 writes

    for (int trial = 0; trial < 20; ++trial) {
        // The killing operations are installed only in the child. The parent keeps the normal ones
        // for the save that it runs itself after the loop.
        const pid_t child = fork();
        if (child == 0) {
            // Trials 0 to 17 stop the save with that many chunks written, so trial 5 leaves 5 x
            // 256 KiB. Trial 18 lets all writes pass and stops at the flush, trial 19 at the
            // rename.
            killed::writesLeft = trial < 18 ? trial : -1;
            killed::atFlush = trial == 18;
            killed::atRename = trial == 19;
            static const PlatformLib::Linux::SaveFileOperations killing = {killed::write, killed::fsync,
                                                                           killed::rename};
            PlatformLib::Linux::SetSaveFileOperations(&killing);
            PlatformLib::Linux::SaveFileAtomically(path.c_str(), fresh.data(), int(fresh.size()));
            // _exit skips the test framework's exit handlers in the forked copy. A child that got
            // this far would end normally and fail the parent's check for SIGKILL.
            _exit(0); // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << trial;
        EXPECT_EQ(contentOf(path), old) << trial;
        // The killed save left its temporary file, of its own name...
        const std::vector<std::string> left = filesIn(docs);
        // Exactly one extra name: the new bytes went to a separate file in the same folder, and
        // the target was not touched before the rename.
        ASSERT_EQ(left.size(), before.size() + 1) << trial;
        // ...which the next start removes, and nothing else.
        EXPECT_EQ(removeSaveLeftovers(), 1) << trial;
        EXPECT_EQ(filesIn(docs), before) << trial;
        EXPECT_EQ(contentOf(path), old) << trial;
    }
    // A save that runs to its end replaces the file and leaves nothing behind.
    ASSERT_TRUE(PlatformLib::Linux::SaveFileAtomically(path.c_str(), fresh.data(), int(fresh.size())));
    EXPECT_EQ(contentOf(path), fresh);
    EXPECT_EQ(filesIn(docs), before);
    EXPECT_EQ(removeSaveLeftovers(), 0);
}

TEST_F(PlatformTest, TheStartUpSweepCoversEveryFolderOfOursAndNothingBelowThem) {
    const std::string docs = home.path() + "/docs";
    // The documents folder and its Library, then the data, cache and configuration folders at
    // their home defaults, since the fixture leaves the XDG variables unset.
    const std::vector<std::string> ours = {docs, docs + "/Library", home.path() + "/.local/share/pinball",
                                           home.path() + "/.cache/pinball", home.path() + "/.config/pinball"};
    for (const std::string& folder : ours) {
        std::filesystem::create_directories(folder + "/deeper");
        std::ofstream(folder + "/defaults.qosave-x1Y2z3") << "left";
        std::ofstream(folder + "/deeper/profile.dat.qosave-x1Y2z3") << "below";
    }
    // Someone else's folder beside ours.
    std::filesystem::create_directories(home.path() + "/.config/other");
    std::ofstream(home.path() + "/.config/other/a.qosave-x1Y2z3") << "theirs";
    // One leftover from each of the five folders. The five in the deeper folders and the one in
    // the neighbouring folder must not be counted.
    EXPECT_EQ(removeSaveLeftovers(), int(ours.size()));
    for (const std::string& folder : ours) {
        EXPECT_FALSE(std::filesystem::exists(folder + "/defaults.qosave-x1Y2z3")) << folder;
        EXPECT_TRUE(std::filesystem::exists(folder + "/deeper/profile.dat.qosave-x1Y2z3")) << folder;
    }
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/.config/other/a.qosave-x1Y2z3"));
}

TEST_F(PlatformTest, DeviceUidIsStableAcrossCallsAndProcesses) {
    const std::string first = str(getDeviceUID());
    // The textual form of a UUID: 32 hexadecimal digits and 4 hyphens.
    ASSERT_EQ(first.size(), 36u);
    EXPECT_EQ(str(getDeviceUID()), first);
    const std::string file = home.path() + "/.config/pinball/defaults";
    EXPECT_EQ(modeOf(file), 0600);

    // A new process reads the same one from the file.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    if (child == 0) {
        const std::string id = str(getDeviceUID());
        (void)!write(pipeFds[1], id.data(), id.size());
        _exit(0);
    }
    // The parent's own write end has to be closed first. Otherwise, if the child wrote nothing,
    // the read would wait for ever instead of reporting the end of the pipe.
    close(pipeFds[1]);
    char buffer[64] = {};
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    // A failed read gives -1, which is turned into length 0 so that it shows up as a mismatch and
    // not as a huge size.
    EXPECT_EQ(std::string(buffer, size_t(n > 0 ? n : 0)), first);

    // A damaged file gets a fresh identifier, which then stays.
    std::ofstream(file, std::ios::trunc) << "DeviceUID=not-a-uuid\n";
    // The stored text is 10 characters long, so a result of 36 means that it was refused and
    // replaced. The call also has to look at the file again instead of answering from an
    // identifier remembered earlier in this process.
    const std::string fresh = str(getDeviceUID());
    EXPECT_EQ(fresh.size(), 36u);
    EXPECT_EQ(str(getDeviceUID()), fresh);
}

TEST_F(PlatformTest, TotalMemoryReadsMeminfoWithoutOverflowAndFailsToOne) {
    const std::string fake = home.file("meminfo");
    setMemInfoPath(Qo::PureString(fake.c_str()));
    std::ofstream(fake) << "MemTotal:       16777216 kB\nMemFree:         1048576 kB\n";
    // 16777216 kB / 1024 = 16384 MB. The same amount in bytes is 2 to the power 34, which does not
    // fit in 32 bits, so a calculation through a 32-bit byte count would give a wrong result.
    EXPECT_EQ(GetTotalMemory(), 16384);

    // 200000 kB is about 195 MB and counts as a limited device; the 4194304 kB used further down
    // are 4096 MB and do not.
    std::ofstream(fake, std::ios::trunc) << "MemTotal:         200000 kB\n";
    Seams::reset();
    // The applet's Init makes the game object each time; the test lets it go.
    auto initApplet = [] {
        gApplet.Init();
        delete gApplet.game;
        gApplet.game = nullptr;
    };
    initApplet();
    EXPECT_TRUE(gApplet.IsLimitedDevice());
    std::ofstream(fake, std::ios::trunc) << "MemTotal:        4194304 kB\n";
    initApplet();
    EXPECT_FALSE(gApplet.IsLimitedDevice());
    EXPECT_EQ(gApplet.deviceId.getLength(), 36);

    std::filesystem::remove(fake);
    qotest::LogLines lines(log_platform);
    // With no file to read the result is 1, not 0 or a negative number, and the failure is logged.
    EXPECT_EQ(GetTotalMemory(), 1);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(lines.lines[0], "Failed to fetch vm statistics");
    std::ofstream(fake) << "garbage\n";
    // The file can be opened this time but has no MemTotal line, which ends in the same fallback.
    EXPECT_EQ(GetTotalMemory(), 1);
}

// The older address, mail and rating paths all go through the system features: addresses open only
// when bounded, https and of an allowed host; mail and rating open nothing and say so once.
TEST_F(PlatformTest, AddressMailAndRatePathsGoThroughTheSystemFeatures) {
    EXPECT_TRUE(openURL("https://example.org/page?q=1"));
    EXPECT_TRUE(PlayYoutube("https://video.example/trailer"));
    const std::string longest = "https://e.org/" + std::string(size_t(maxUrlLength) - 14, 'a');
    EXPECT_TRUE(openURL(longest.c_str()));

    qotest::LogLines lines(log_platform);
    for (const std::string& bad :
         {std::string("file:///etc/passwd"), std::string("javascript:alert(1)"), std::string("https://"),
          std::string("https://a.org/ x"), std::string("https://a.org/\n--x"),
          std::string("https://a.org/\x7f"), std::string("-x https://a.org"), std::string(""), longest + "a",
          std::string("http://example.org/plain"), std::string("https://other.example/"),
          std::string("https://example.org:8080/"), std::string("https://x@example.org/")})
        EXPECT_FALSE(openURL(bad.c_str())) << bad;
    EXPECT_FALSE(openURL(nullptr));
    EXPECT_FALSE(PlayYoutube("http://video.example/trailer"));
    // One line for each refusal: 13 from the list, one for the null address and one for the
    // trailer that is not https.
    EXPECT_EQ(lines.lines.size(), 15u);
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{"https://example.org/page?q=1",
                                                         "https://video.example/trailer", longest}));

    lines.lines.clear();
    EXPECT_FALSE(rate());
    EXPECT_FALSE(rate());
    // The base presenter itself, not a scripted one, so this is what happens when no other
    // presenter has been set.
    FeedbackMailPresenter mail;
    FeedbackMailDraft draft;
    draft.recipient = Qo::PureString("help@example.org");
    draft.subject = Qo::PureString("Feedback");
    mail.Present(draft);
    mail.Present(draft);
    EXPECT_EQ(lines.lines.size(), 2u) << "rate and mail are logged once each";
    EXPECT_EQ(launcher.opened.size(), 3u) << "nothing opened";

    // The address passes the checks here, so the false result has to come from the launcher
    // itself.
    launcher.works = false;
    EXPECT_FALSE(openURL("https://example.org/"));
}

TEST_F(PlatformTest, DefaultLauncherStartsXdgOpenWithoutAShell) {
    // A fake xdg-open on the path records its arguments.
    const std::string bin = home.path() + "/bin", out = home.file("args");
    std::filesystem::create_directories(bin);
    // Prints every argument followed by a bar. One address passed whole gives one bar at the end,
    // while an address split into words would give several.
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s|' \"$@\" > " << out << "\n";
    chmod((bin + "/xdg-open").c_str(), 0755);
    env.set("PATH", (bin + ":/usr/bin:/bin").c_str());
    UrlLauncher real;
    // A shell would end the command at the semicolon, expand ${IFS} to white space and run touch.
    // Started directly, the program receives these characters unchanged as one argument.
    ASSERT_TRUE(real.launch("https://a.org/?x=1;touch${IFS}pwned"));
    // launch returns before the started program has finished, so the test polls for its output for
    // up to 500 x 10 ms = 5 s.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        usleep(10000);
    // The shell creates the output file before printf fills it, so the file existing does not yet
    // mean that its text is there.
    usleep(50000);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "https://a.org/?x=1;touch${IFS}pwned|");
    EXPECT_FALSE(std::filesystem::exists(home.file("pwned")));
    // Collects children that have already ended, without waiting for others, so that they do not
    // remain as zombies for the rest of the run.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

TEST(Base64Test, Rfc4648VectorsAndRefusals) {
    // The lengths cover each kind of padding: one byte over a multiple of three gives "==", two
    // give "=", none gives no padding. For "f" (0x66) the first six bits are 25, coded Z, and the
    // other two with four zero bits are 32, coded g.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(str(Base64::encode(plain, int(strlen(plain)))), coded);
        Qo::String out;
        ASSERT_TRUE(Base64::decode(Qo::PureString(coded), out)) << coded;
        EXPECT_EQ(str(out), plain);
    }
    Qo::String out("kept");
    // In order: two lengths that are not a multiple of four, padding before the last character, a
    // line break, a single character that carries only 6 bits and so no full byte, and a character
    // outside the alphabet.
    for (const char* bad : {"Zm9", "Zm9vY", "Zm=v", "Zm9v\nYg==", "Z===", "Zm9*"})
        EXPECT_FALSE(Base64::decode(Qo::PureString(bad), out)) << bad;
}

struct TrailerTelemetry : Seams::Telemetry {
    std::vector<int> events;
    void watchTrailer(int id) override { events.push_back(id); }
};
struct BoxFrame : Seams::GuiFrame {
    std::vector<std::string> boxes;
    void showMessageBox(const Qo::PureString& text, const Qo::PureString& button) override {
        boxes.push_back(str(text) + "/" + str(button));
    }
};

TEST_F(PlatformTest, WatchTrailerOpensTheTrailerOrShowsComingSoon) {
    TrailerTelemetry telemetry;
    BoxFrame frame;
    Seams::current.telemetry = &telemetry;
    Seams::current.guiFrame = &frame;
    // The table infos keep plain pointers to these local records, which is why the holder is reset
    // again at the end of the test.
    CatalogueSeams::PreviewTableRecord withTrailer, without;
    withTrailer.ContextID = 7;
    withTrailer.TrailerURL = "https://video.example/7";
    without.ContextID = 8;
    without.ComingSoonPopupKey = "SOON_8";
    gTableInfoHolder.Reset();
    gTableInfoHolder.GetCreateTableInfo(7)->preview = &withTrailer;
    gTableInfoHolder.GetCreateTableInfo(8)->preview = &without;
    const int active = gActiveTableID;
    gActiveTableID = 7;

    // -1 stands for the active table, set to 7 above, and telemetry is given the resolved number
    // 7.
    watchTrailer(-1);
    watchTrailer(8);
    watchTrailer(99);
    // The event is reported on each request, also for table 8, which has no trailer, and for table
    // 99, which has no preview record.
    EXPECT_EQ(telemetry.events, (std::vector<int>{7, 8, 99}));
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{"https://video.example/7"}));
    // Table 8 shows the popup key of its own record; table 99 has none and gets the general
    // message. Table 7 opened its trailer and shows no box.
    EXPECT_EQ(frame.boxes, (std::vector<std::string>{"SOON_8/MBOK", "COMING_SOON_MESSAGE/MBOK"}));

    // openLink is the checked launcher too.
    openLink("https://example.org/x");
    openLink("file:///x");
    // The file address was refused, so the last entry is still the one before it.
    EXPECT_EQ(launcher.opened.back(), "https://example.org/x");
    EXPECT_EQ(launcher.opened.size(), 2u);

    gActiveTableID = active;
    gTableInfoHolder.Reset();
}

} // namespace

#include "App/PlatformViews.h"

#include "Qo/FilenameNormalizer.h"

namespace {

// Closes after a number of polls.
struct ScriptedEula : EulaPresenter {
    int shows = 0, pollsLeft = 2;
    void Show() override { ++shows; }
    // Counts down on each call: with 2 polls left the first two calls answer false and the third
    // answers true.
    bool IsFinished() override { return pollsLeft-- <= 0; }
};

TEST_F(PlatformTest, EulaProcessLocksRotationWhileShown) {
    ScriptedEula presenter;
    setEulaPresenter(&presenter);
    PlatformLib::PPtr<ciOSViewEULAProcess> process(new ciOSViewEULAProcess);
    EXPECT_EQ(process->GetViewState(), 0);
    // The first call shows the agreement and does not ask whether it is finished. The two
    // unfinished polls are used up by the next two calls, and the fourth call finds it closed.
    EXPECT_FALSE(process->OnWork(0));
    EXPECT_EQ(process->GetViewState(), 1);
    EXPECT_EQ(presenter.shows, 1);
    EXPECT_FALSE(RootViewController::shouldAutorotate());
    EXPECT_FALSE(process->OnWork(0));
    EXPECT_FALSE(process->OnWork(0));
    EXPECT_EQ(process->GetViewState(), 1);
    EXPECT_FALSE(RootViewController::shouldAutorotate());
    // The call that sees the agreement closed releases the rotation but still returns false; only
    // the call after it reports the process as done.
    EXPECT_FALSE(process->OnWork(0));
    EXPECT_EQ(process->GetViewState(), 2);
    EXPECT_TRUE(RootViewController::shouldAutorotate());
    EXPECT_EQ(rotate_enabled, 1);
    EXPECT_TRUE(process->OnWork(0));
    EXPECT_EQ(presenter.shows, 1);
    setEulaPresenter(nullptr);
}

TEST_F(PlatformTest, DefaultEulaOpensTheFileBesideTheProgram) {
    struct FileLauncher : RecordingLauncher {
        // Files go through launchFile and not launch, so a local file can be opened without the
        // https and host checks that apply to addresses.
        bool launchFile(const char* path) override {
            opened.push_back(path);
            return true;
        }
    } files;
    setUrlLauncher(&files);
    const std::string base = str(Qo::FilenameNormalizer::getBaseDirectory());
    Qo::FilenameNormalizer::setProgramPath(Qo::PureString("/opt/game/pinball"));
    PlatformLib::PPtr<ciOSViewEULAProcess> process(new ciOSViewEULAProcess);
    process->OnWork(0);
    // Two calls are enough here: the default presenter starts the file and counts as finished at
    // the first poll.
    process->OnWork(0);
    // Puts the global base directory back before the assertions, so that a failed one cannot leave
    // it changed for later tests. A program name is appended because the directory is derived from
    // a program path; an empty base stays empty.
    Qo::FilenameNormalizer::setProgramPath(Qo::PureString((base.empty() ? "" : base + "pinball").c_str()));
    EXPECT_EQ(process->GetViewState(), 2);
    ASSERT_EQ(files.opened.size(), 1u);
    EXPECT_EQ(files.opened[0], "/opt/game/eula/eula.htm");
}

TEST_F(PlatformTest, PromotionOpensOncePerRunAndNotWithoutAnAddress) {
    // The shown mark and the address are kept outside the fixture, so the test clears the mark
    // before it starts and both when it ends.
    resetPromotionShown();
    showPromotion();
    EXPECT_TRUE(launcher.opened.empty());
    resetPromotionShown();
    setPromotionURL(Qo::PureString("https://promo.example/"));
    showPromotion();
    // The address is still set, so only the mark left by the first call keeps this one from
    // opening it again.
    showPromotion();
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{"https://promo.example/"}));
    setPromotionURL(Qo::PureString());
    resetPromotionShown();
}

} // namespace

#include "App/FeedbackMail.h"
#include "App/GameConfig.h"

namespace {

TEST(FeedbackMailTest, BodyIsTheSevenLinesEndingInAppId) {
    FeedbackMailFacts facts;
    facts.title = "Pinball";
    facts.version = 68;
    facts.deviceType = "x86_64";
    facts.osVersion = "6.1";
    // The largest unsigned 64-bit value; printed through a signed type it would come out as -1.
    facts.deviceId = 18446744073709551615ull;
    facts.userId = 42;
    EXPECT_EQ(str(buildFeedbackBody(facts)),
              "GameTitle:Pinball\nGameVersion:68\nDeviceType:x86_64\nOSVersion:6.1\n"
              "DeviceID:18446744073709551615\nUserID:42\nAppID:2020\n");
    // The reserved characters have to be escaped: a bare & in the body would start another mail
    // field and cut the text short. A space becomes %20 and not +, which mail programs may show
    // literally.
    EXPECT_EQ(str(buildMailtoAddress("help@example.org", "Feedback", "A:1\nB & C?")),
              "mailto:help%40example.org?subject=Feedback&body=A%3A1%0AB%20%26%20C%3F");
}

TEST(FeedbackMailTest, AttachmentsAreTheTextFilesInFolderOrder) {
    qotest::TempDir dir;
    EXPECT_EQ(listFeedbackAttachments(Qo::PureString(dir.path().c_str())).getCount(), 0);
    // Only the ending counts: a name that is nothing but ".txt" is taken, while "d.txt.bak" is
    // not, although it contains the same letters.
    for (const char* name : {"a.txt", "b.log", "c.txt", ".txt", "d.txt.bak"})
        std::ofstream(dir.file(name)) << "x";
    std::vector<std::string> expected;
    // The expected order is read from the folder itself because it depends on the file system.
    // Nothing may be added or removed between this loop and the call, or the two orders could
    // differ.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "a.txt" || name == "c.txt" || name == ".txt")
            expected.push_back(name);
    }
    const Qo::DynamicArray<Qo::String> names = listFeedbackAttachments(Qo::PureString(dir.path().c_str()));
    std::vector<std::string> got;
    for (int i = 0; i < names.getCount(); ++i)
        got.push_back(str(names[i]));
    EXPECT_EQ(got, expected);
    // A folder that cannot be read gives an empty list, so the caller needs no separate error
    // case.
    EXPECT_EQ(listFeedbackAttachments(Qo::PureString("/nonexistent/folder")).getCount(), 0);
}

struct ScriptedMailPresenter : FeedbackMailPresenter {
    std::vector<std::string> question;
    // -1 means that the question has not been answered yet. A test sets another value between two
    // OnWork calls to play the user's answer.
    int result = -1;
    bool closed = false;
    std::vector<FeedbackMailDraft> presented;
    void ShowQuestion(const Qo::PureString& t, const Qo::PureString& c, const Qo::PureString& x) override {
        question = {str(t), str(c), str(x)};
    }
    int QuestionResult() override { return result; }
    void Present(const FeedbackMailDraft& draft) override { presented.push_back(draft); }
    bool IsClosed() override { return closed; }
};

TEST_F(PlatformTest, FeedbackConfirmationOpensTheMailOnlyOnContinue) {
    // 0 is the continue button. The other two results both end the confirmation, but without a
    // mail process.
    for (int closeEvent : {0, 1, 6}) {
        ScriptedMailPresenter presenter;
        setFeedbackMailPresenter(&presenter);
        PlatformLib::PPtr<cSendFeedbackMailProcess> ask(new cSendFeedbackMailProcess);
        EXPECT_FALSE(ask->OnWork(0));
        EXPECT_EQ(presenter.question,
                  (std::vector<std::string>{"CONTACT_SUPPORT_AYS", "CONTINUE", "MBCANCEL"}));
        presenter.result = closeEvent;
        EXPECT_TRUE(ask->OnWork(0));
        EXPECT_EQ(ask->GetMailProcess() != nullptr, closeEvent == 0) << closeEvent;
        // The presenter lives for one turn of the loop only, so the global pointer is cleared
        // before it goes out of scope.
        setFeedbackMailPresenter(nullptr);
    }
}

TEST_F(PlatformTest, FeedbackMailIsAddressedWithBodyAndTextAttachments) {
    ScriptedMailPresenter presenter;
    setFeedbackMailPresenter(&presenter);
    const std::string docs = home.path() + "/docs";
    std::filesystem::create_directories(docs);
    gGameConfig.FeedbackMail = Qo::PureString("");
    PlatformLib::PPtr<cSendFeedbackMailInternalProcess> mail = cSendFeedbackMailInternalProcess::Create();
    EXPECT_TRUE(mail->OnWork(0)); // no support address: nothing is shown
    EXPECT_TRUE(presenter.presented.empty());

    std::ofstream(docs + "/log.txt") << "x";
    std::ofstream(docs + "/save.bin") << "x";
    gGameConfig.FeedbackMail = Qo::PureString("help@example.org");
    mail = cSendFeedbackMailInternalProcess::Create();
    EXPECT_FALSE(mail->OnWork(0));
    ASSERT_EQ(presenter.presented.size(), 1u);
    const FeedbackMailDraft& draft = presenter.presented[0];
    EXPECT_EQ(str(draft.recipient), "help@example.org");
    EXPECT_EQ(str(draft.subject), "Feedback");
    // save.bin is left out, and the remaining entry is a bare file name without its folder.
    ASSERT_EQ(draft.attachments.getCount(), 1);
    EXPECT_EQ(str(draft.attachments[0]), "log.txt");
    const std::string body = str(draft.body);
    EXPECT_EQ(body.rfind("GameTitle:", 0), 0u);
    EXPECT_NE(body.find("GameVersion:68\n"), std::string::npos);
    // "AppID:2020\n" is 11 characters long, so this proves that nothing follows the last line,
    // which a plain search would not.
    EXPECT_EQ(body.substr(body.size() - 11), "AppID:2020\n");
    EXPECT_FALSE(mail->OnWork(0)); // composer still open
    // Having presented the mail, the process waits only for the composer to close; it does not
    // learn whether anything was sent.
    presenter.closed = true;
    EXPECT_TRUE(mail->OnWork(0));
    gGameConfig.FeedbackMail = Qo::PureString("");
    setFeedbackMailPresenter(nullptr);
}

} // namespace

#include "App/SmallProcesses.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "Events/TelemetrySeams.h"

#include "online/MetricEventsFixture.h"

namespace {

TEST(SmallProcessesTest, VibrationIntroEndsAtOnceAndCompetitionGameNever) {
    PlatformLib::PPtr<cIntroduceVibrationFeatureAtStartUp> intro(new cIntroduceVibrationFeatureAtStartUp);
    EXPECT_TRUE(intro->OnWork(0));
    PlatformLib::PPtr<cQPSkillzGameProcess> game(new cQPSkillzGameProcess);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(game->OnWork(0));
}

struct MusicSound : Seams::Sound {
    // Differs from the 0.75 set in the profile, so the check after the restore can tell which of
    // the two volumes was remembered.
    float volume = 0.6f;
    int setCalls = 0;
    int unmutes = 0;
    float musicVolume() override { return volume; }
    void setMusicVolume(float v) override {
        volume = v;
        ++setCalls;
    }
    void unmuteMusic() override { ++unmutes; }
};

TEST(SmallProcessesTest, StoreThenRestoreLeavesTheProfileVolumes) {
    MusicSound sound;
    Seams::current.sound = &sound;
    userProfile.setMusicVolume(0.75f);
    userProfile.setSfxVolume(0.5f);
    cOrskAdSystem ads;
    // Silences the music both in the sound manager and in the profile. The effects volume stays at
    // 0.5.
    ads.StoreVolumes();
    EXPECT_EQ(sound.volume, 0.0f);
    EXPECT_EQ(userProfile.musicVolume(), 0.0f);
    EXPECT_EQ(userProfile.sfxVolume(), 0.5f);
    ads.RestoreVolumes();
    EXPECT_EQ(userProfile.musicVolume(), 0.75f);
    EXPECT_EQ(userProfile.sfxVolume(), 0.5f);
    ads.StoreVolumes(); // the music is already silent: the sound manager is left alone
    // The one call came from the first store. The restore in between wrote the profile only and
    // left the sound manager's volume at 0.
    EXPECT_EQ(sound.setCalls, 1);
    ads.RestoreVolumes();
    // The second store found the sound manager silent but the profile at 0.75, and the profile's
    // value still has to come back.
    EXPECT_EQ(userProfile.musicVolume(), 0.75f);
    cBackgroundMusicHandler::UnmuteMusic();
    EXPECT_EQ(sound.unmutes, 1);
    Seams::reset();
    userProfile.setDefaultValues();
}

struct ScriptedTutorialHost : TutorialHost {
    bool enabled = true, forced = false, layerActive = false;
    int answer = -1, questions = 0, layers = 0, starts = 0;
    bool TutorialEnabled() override { return enabled; }
    bool TutorialForced() override { return forced; }
    void ShowQuestion(const Qo::PureString& t, const Qo::PureString& y, const Qo::PureString& n) override {
        // Checks the text keys inside the callback, so every case that asks the question verifies
        // them without repeating it.
        EXPECT_EQ(str(t) + "/" + str(y) + "/" + str(n), "FIRST_START_TUTORIAL/GUI_YES/GUI_NO");
        ++questions;
    }
    int QuestionResult() override { return answer; }
    void ActivateTutorialLayer() override {
        ++layers;
        // Activation marks the layer as active, and it stays so until the test clears the flag to
        // play the end of the tutorial.
        layerActive = true;
    }
    bool TutorialLayerActive() override { return layerActive; }
    void StartGame() override { ++starts; }
};

TEST_F(PlatformTest, TutorialOfferDisabledDeclinedOrForced) {
    std::filesystem::create_directories(home.path() + "/docs");
    userProfile.setDefaultValues();
    {
        ScriptedTutorialHost host;
        host.enabled = false;
        PlatformLib::PPtr<cTutorialProcess> p(new cTutorialProcess(host));
        EXPECT_TRUE(p->OnWork(0));
        EXPECT_EQ(host.questions, 0);
        // With the tutorial disabled the process ends on its first call, but the game still has to
        // be started.
        EXPECT_EQ(host.starts, 1);
    }
    {
        // A declined offer reaches the game's telemetry seam as its skipped event.
        Seams::current.telemetry = &gameTelemetrySeam();
        // Made before the process runs, so that it is already listening when the answer produces
        // the event.
        onlinetest::Heard skips(cTutorialSkippedEvent::s_ClassRTI);
        ScriptedTutorialHost host;
        PlatformLib::PPtr<cTutorialProcess> p(new cTutorialProcess(host));
        EXPECT_FALSE(p->OnWork(0));
        EXPECT_EQ(host.questions, 1);
        EXPECT_EQ(host.starts, 0);
        // 1 is the "no" button: it counts as skipped, marks the tutorial as done in the profile
        // and starts the game within the same call.
        host.answer = 1;
        EXPECT_TRUE(p->OnWork(0));
        EXPECT_EQ(skips.events.size(), 1u);
        EXPECT_EQ(host.starts, 1);
        EXPECT_EQ(userProfile.aaSection().values.tutorialDone, 1);
        // Declined once: not asked again.
        PlatformLib::PPtr<cTutorialProcess> again(new cTutorialProcess(host));
        EXPECT_TRUE(again->OnWork(0));
        // The host still holds the old answer, so the unchanged question count is what shows that
        // the second process did not ask. The mark in the profile made it go straight to the game.
        EXPECT_EQ(host.questions, 1);
        EXPECT_EQ(host.starts, 2);
    }
    // Clears the done mark set by the declined offer, so the forced case starts from a profile
    // that has not seen the tutorial.
    userProfile.setDefaultValues();
    {
        ScriptedTutorialHost host;
        host.forced = true;
        PlatformLib::PPtr<cTutorialProcess> p(new cTutorialProcess(host));
        // Forced means that the layer opens without a question. The game start is held back until
        // the layer is no longer active.
        EXPECT_FALSE(p->OnWork(0));
        EXPECT_EQ(host.questions, 0);
        EXPECT_EQ(host.layers, 1);
        EXPECT_EQ(host.starts, 0);
        host.layerActive = false;
        EXPECT_TRUE(p->OnWork(0));
        EXPECT_EQ(host.starts, 1);
        EXPECT_EQ(userProfile.aaSection().values.tutorialDone, 1);
    }
    userProfile.setDefaultValues();
    // Both are global and outlast the test, so the save pointer and the process list are cleared
    // before other tests use them.
    gSaveProcess = nullptr;
    PlatformLib::gProcessManager.Reset();
}

TEST(SmallProcessesTest, OnlyTable21IsABaseTable) {
    EXPECT_TRUE(IsBaseTable(21));
    // Takes both neighbours of 21 along with 0 and -1, so a range check in place of an exact
    // comparison would be noticed.
    for (int id : {-1, 0, 20, 22})
        EXPECT_FALSE(IsBaseTable(id));
    const Qo::DynamicArray<int> tables = GetBaseTables();
    ASSERT_EQ(tables.getCount(), 1);
    EXPECT_EQ(tables[0], 21);
}

} // namespace

#include "App/TextEntryDialog.h"

namespace {

std::u16string units(const Qo::PureUcs2& text) {
    // The length is passed explicitly, so the text needs no terminator. The cast relies on the
    // units being 16 bits wide, like char16_t.
    return std::u16string(reinterpret_cast<const char16_t*>(text.getUnits()), size_t(text.getLength()));
}

// Closes after a number of polls with a scripted result.
struct ScriptedOsk : OskPresenter {
    std::u16string shown, entered;
    int pollsLeft = 1;
    bool cancel = false;
    void Show(const Qo::PureUcs2& initial) override { shown = units(initial); }
    bool IsClosed() override { return pollsLeft-- <= 0; }
    bool IsCancelled() override { return cancel; }
    Qo::PureUcs2 GetText() override {
        return Qo::PureUcs2(reinterpret_cast<const unsigned short*>(entered.data()), int(entered.size()));
    }
};

// Gives up after 20 calls, so a dialog that does not end fails the test instead of hanging it. -99
// differs from both expected codes, 0 for accepted and 1 for cancelled.
int runToEnd(PlatformLib::Process& process) {
    for (int i = 0; i < 20; ++i)
        if (process.OnWork(0))
            return process.GetErrorCode();
    return -99;
}

TEST(TextEntryDialogTest, PostCancelAndTheInitialText) {
    Qo::Ucs2 initial;
    initial.set("Hello", 5);
    struct Case {
        bool cancel;
        std::u16string entered, text;
        int error;
    };
    // An empty entry that is accepted is a valid result with code 0 and replaces the initial text.
    // Only a cancel keeps "Hello" and drops what was typed.
    for (const Case& c : {Case{false, u"Great game", u"Great game", 0}, Case{false, u"", u"", 0},
                          Case{true, u"ignored", u"Hello", 1}}) {
        ScriptedOsk presenter;
        presenter.cancel = c.cancel;
        presenter.entered = c.entered;
        // Keeps the dialog open for two polls, well within the 20 calls that runToEnd allows.
        presenter.pollsLeft = 2;
        setOskPresenter(&presenter);
        PlatformLib::PPtr<cVudavivOSKDialogProcess> dialog = cVudavivOSKDialogProcess::Create(initial);
        EXPECT_EQ(runToEnd(*dialog), c.error);
        EXPECT_EQ(units(dialog->GetText()), c.text);
        EXPECT_EQ(presenter.shown, u"Hello");
    }
    // Without a presenter the dialog cancels.
    setOskPresenter(nullptr);
    PlatformLib::PPtr<cVudavivOSKDialogProcess> dialog = cVudavivOSKDialogProcess::Create(initial);
    EXPECT_EQ(runToEnd(*dialog), 1);
    EXPECT_EQ(units(dialog->GetText()), u"Hello");
}

} // namespace
