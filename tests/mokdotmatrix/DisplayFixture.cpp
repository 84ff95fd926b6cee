/*
 * Builds small dot-matrix fonts and movies in memory, loads them into an engine and draws messages
 * into a present buffer that tests can examine. The constructor stores font bytes under file
 * names; Load reads a snippet's script, attaches the display, hands the font and animation objects
 * their bytes by name and then runs the engine's initialisation phases. After that Make takes an
 * instance from a template and Draw paints it. Frame compares the result with a golden image,
 * while the column and row scans search it for lit dots. A small target class with two message
 * properties is registered at the end.
 */
#include "mokdotmatrix/DisplayFixture.h"

#include "Qo/InputStream.h"

namespace dmtest {

namespace {

// Rows of the classic 3 x 5 shapes, '#' lit.
const char* const digits[10] = {
    "####.##.##.####", ".#.##..#..#.###", "###..#####..###", "###..####..####", "#.##.####..#..#",
    "####..###..####", "####..####.####", "###..#..#..#..#", "####.#####.####", "####.####..####",
};
const char* const letters[26] = {
    ".#.#.#####.##.#", "##.#.###.#.###.", "####..#..#..###", "##.#.##.##.###.", "####..####..###",
    "####..####..#..", "####..#.##.####", "#.##.#####.##.#", "###.#..#..#.###", "..#..#..##.####",
    "#.##.###.#.##.#", "#..#..#..#..###", "#.#####.##.##.#", "##.#.##.##.##.#", "####.##.##.####",
    "####.#####..#..", "####.##.####..#", "##.#.###.#.##.#", "####..###..####", "###.#..#..#..#.",
    "#.##.##.##.####", "#.##.##.##.#.#.", "#.##.##.#####.#", "#.##.#.#.#.##.#", "#.##.#.#..#..#.",
    "###..#.#.#..###",
};

// Cuts a flat shape into five rows, so the string must hold 5 * width characters. With width 3 the
// '4' above, "#.##.####..#..#", starts with "#.#", which becomes "232". The value 2 is the lit dot
// that the scans below look for.
qotest::DotRows Rows(const char* shape, int width) {
    qotest::DotRows rows;
    for (int y = 0; y < 5; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += shape[y * width + x] == '#' ? '2' : '3';
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// Digits and capitals have shapes of their own, but the plain small letters share one. A frame can
// therefore show whether a letter was turned into a capital, yet not which small letter was drawn.
std::vector<uint8_t> smallFont() {
    std::vector<qotest::DotGlyph> glyphs;
    for (int i = 0; i < 10; ++i)
        glyphs.push_back({uint16_t('0' + i), 3, Rows(digits[i], 3)});
    for (int i = 0; i < 26; ++i)
        glyphs.push_back({uint16_t('A' + i), 3, Rows(letters[i], 3)});
    for (int i = 0; i < 26; ++i)
        glyphs.push_back({uint16_t('a' + i), 3, Rows("......###.#.###", 3)});
    glyphs.push_back({uint16_t('%'), 3, Rows("#.#..#..#.#.#.#", 3)});
    // An accented capital and small letter with shapes of their own.
    glyphs.push_back({uint16_t(0xC0), 3, Rows("#...#.####.##.#", 3)});
    glyphs.push_back({uint16_t(0xE0), 3, Rows("#....#.#####.##", 3)});
    // The rub-out mark of the initials entry.
    glyphs.push_back({uint16_t(0xAB), 3, Rows("..#.#.#...#...#", 3)});
    return qotest::DotMatrixWriter::font(glyphs);
}

// Holds capitals only, five columns wide and all with the same shape, so a text in this font
// differs from the small one by its width.
std::vector<uint8_t> wideFont() {
    std::vector<qotest::DotGlyph> glyphs;
    for (int i = 0; i < 26; ++i)
        glyphs.push_back({uint16_t('A' + i), 5, Rows("#####.....#.#.#.....#####", 5)});
    return qotest::DotMatrixWriter::font(glyphs);
}

// Frame k lights columns 0 to k of the top row, so LastLitColumn gives the frame number: frame 5
// ends at column 5. From frame 127 on the row is full and the frames look alike.
std::vector<uint8_t> countingMovie(int frames) {
    std::vector<qotest::DotRows> all;
    for (int k = 0; k < frames; ++k) {
        qotest::DotRows rows(32, std::string(128, '0'));
        for (int x = 0; x <= k && x < 128; ++x)
            rows[0][size_t(x)] = '2';
        all.push_back(rows);
    }
    return qotest::DotMatrixWriter::movie(all);
}

bool LoadDotFile(Qo::Loadable& loadable, const std::vector<uint8_t>& bytes, const std::string& name) {
    // The stream is given the vector's own storage, so the bytes have to stay alive and unchanged
    // during the load.
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    return loadable.loadableLoad(Qo::PureString(name.c_str()), stream, nullptr);
}

std::u16string U16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

GLUcs2 Ucs2(const std::string& ascii) {
    GLUcs2 text;
    text.Set(ascii.c_str(), unsigned(ascii.size()));
    return text;
}

// Keeps the low byte of each unit, so other texts can look like ASCII: 0x0141 would come out as
// 'A'.
std::string Ascii(const Qo::PureUcs2& text) {
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out += char(text.getUnits()[i]);
    return out;
}

DisplayTest::DisplayTest() {
    host.english["LANG_LANG"] = u"ENG";
    files["font.dmf"] = smallFont();
    files["wide.dmf"] = wideFont();
}

void DisplayTest::AttachDotMatrix() {
    // A second call keeps the first DotMatrix, so a test may attach it early and still go through
    // Load.
    if (dm)
        return;
    // After the logic: the binary file's object indices count from the engine's first object.
    dm = engine.Make<DotMatrix>("DotMatrix");
    engine.dotMatrix = dm;
    dm->SetDMD(&device);
}

DisplayTest::~DisplayTest() {
    dotMatrixImageRepository.destroy();
}

gltest::Snippet DisplayTest::MakeSnippet(std::vector<std::string> extra) {
    // The classes that the message tests share; a test names only those it needs beyond them.
    std::vector<std::string> classes = {
        "Font",      "Message",    "ScrolledMessage", "DotmatrixAnimation", "DotmatrixMessageClip",
        "IntNumber", "MessageBase"};
    classes.insert(classes.end(), extra.begin(), extra.end());
    return gltest::Snippet(classes);
}

void DisplayTest::Load(gltest::Snippet& snippet) {
    ASSERT_EQ(gltest::LoadScript(engine, snippet.Script(), gltest::SnippetStop::AfterRead), 0);
    AttachDotMatrix();
    engine.AddToLoadRepository(Qo::PureString(), Qo::PureString());
    // Picks out the objects that read a display file. For the others the loadable stays null and
    // they are skipped.
    for (int i = 0; i < engine.GetObjectCount(); ++i) {
        GLTarget* object = engine.GetObject(unsigned(i));
        Qo::Loadable* loadable = nullptr;
        std::string name;
        // The descriptor is checked first because the static_cast below does no checking of its
        // own.
        if (GLTarget::IsInstanceOf(object->desc, Qo::PureString("Font"))) {
            GLFont* font = static_cast<GLFont*>(object);
            loadable = font->deviceFont;
            name.assign(font->Getfont_file().GetText(), size_t(font->Getfont_file().GetLength()));
        } else if (GLTarget::IsInstanceOf(object->desc, Qo::PureString("DotmatrixAnimation"))) {
            DotmatrixAnimation* animation = static_cast<DotmatrixAnimation*>(object);
            loadable = animation->movie;
            name.assign(animation->Getfilename().GetText(), size_t(animation->Getfilename().GetLength()));
        }
        const auto file = files.find(name);
        // A file name missing from the map is skipped without a failure, so a misspelt name shows
        // up later as a font or movie with no content.
        if (!loadable || file == files.end())
            continue;
        Qo::MemoryInputStream stream(file->second.data(), int(file->second.size()));
        ASSERT_TRUE(loadable->loadableLoad(Qo::PureString(name.c_str()), stream, nullptr)) << name;
    }
    // The files are in place by now, as initialisation computes from them, for example the play
    // time of an animation.
    engine.PreInitialize();
    engine.InitializeGeometry();
    engine.Initialize();
    engine.PostInitialize();
    engine.Reset();
}

GLPtr<MsgBase> DisplayTest::Make(const std::string& templateKey, const std::string& argument,
                                 DotmatrixAnimation* animation, DotmatrixMessageClip* clip) {
    MessageBase* message = Find<MessageBase>(templateKey);
    // ASSERT cannot be used in a function that returns a value, so a missing template is recorded
    // as a failure and an empty pointer goes back to the caller.
    EXPECT_NE(message, nullptr) << templateKey;
    if (!message)
        return GLPtr<MsgBase>();
    return message->GetMsg(animation, clip, Ucs2(argument));
}

void DisplayTest::Draw(MsgBase* message) {
    // Cleared even for a null message, which leaves an empty frame and not the previous one.
    device.clearPresentBuffer(0);
    if (message)
        message->Display(dm);
}

::testing::AssertionResult DisplayTest::Frame(const std::string& name) {
    return qotest::DotBuffer::expectFrame(device.presentBuffer, QO_MOK_DOTMATRIX_GOLDENS, name);
}

int DisplayTest::FirstLitColumn() const {
    // Columns are the outer loop, so the first hit is the leftmost lit dot in whichever row it
    // lies. Without a lit dot the result is -1, as in the two scans below.
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 32; ++y)
            if (device.presentBuffer[y * 128 + x] == 2)
                return x;
    return -1;
}

int DisplayTest::LastLitColumn() const {
    // Runs from the right edge inwards, so the first hit is the rightmost lit column.
    for (int x = 127; x >= 0; --x)
        for (int y = 0; y < 32; ++y)
            if (device.presentBuffer[y * 128 + x] == 2)
                return x;
    return -1;
}

int DisplayTest::FirstLitRow() const {
    // Rows are the outer loop here, which makes the first hit the topmost one.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x)
            if (device.presentBuffer[y * 128 + x] == 2)
                return y;
    return -1;
}

} // namespace dmtest

namespace dmtest {

GL_IMPLEMENT_TARGET(DisplayMsgHolder)

void DisplayMsgHolder::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DisplayMsgHolder", &DisplayMsgHolder::Create,
                   false);
    // Static because the properties are given its address, which has to stay valid after this
    // function returns. Both properties can share it, as they hold the same kind of value.
    static GLDynObjectPVPMsgBase provider;
    desc.AddProperty<&DisplayMsgHolder::SetHeld, &DisplayMsgHolder::GetHeld>("Held", &provider, 2);
    desc.AddProperty<&DisplayMsgHolder::SetSecond, &DisplayMsgHolder::GetSecond>("Second", &provider, 2);
    GLTarget::RegisterTarget(&desc);
}

namespace {
const GLTypeRegistrar displayTestClasses[] = {GL_TYPE_REGISTRAR(DisplayMsgHolder)};
GL_REGISTER_TYPES(displayTestClasses);
} // namespace

} // namespace dmtest
