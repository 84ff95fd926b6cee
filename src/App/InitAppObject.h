#pragma once

// The first flow object: the game's start-up work, one step per frame, so that frames keep
// coming while the configuration, the language, the GUI, the table list and the profile
// load. Its last step asks for the first GUI flow object.

#include "App/GameFlow.h"

#include "Qo/InputStream.h"
#include "Qo/String.h"

class InitAppObject : public GameFlowObject {
public:
    class ErrorHandler : public Qo::InputStreamErrorHandler {
    public:
        explicit ErrorHandler(InitAppObject& owner) : m_owner(owner) {}
        void onError() override { m_owner.onError(); }

    private:
        InitAppObject& m_owner;
    };

    enum Step {
        Step_PreInit,
        Step_ObtainGameDataPath,
        Step_ApplyPatchData,
        Step_InitGame,
        Step_ApplyLanguageSettings,
        Step_InitPlatform,
        Step_LoadGameData,
        Step_PreChangeGameFlow,
        Step_ChangeGameFlow,
    };

    ErrorHandler errorHandler{*this};
    int step = Step_PreInit;
    // The game data path (a folder prefix; empty: names relative to the program's folder).
    Qo::String gameDataPath;

    // The platform's start-up object.
    static GameFlowObject* Create();

    int addTo(Qo::LoadRepository&) override { return 0; }
    void initialize(Qo::UploadRepository&) override {}
    void postInitialize() override {}
    void destroy() override;
    void process(float dt) override;
    void render() override;

    // Stream failures during start-up: the loaders fail through their own paths.
    virtual void onError() {}
    virtual void PreInit() {}
    virtual void ObtainGameDataPath();
    virtual void ApplyPatchData() {}
    virtual void InitGame();
    virtual void ApplyLanguageSettings();
    virtual void InitPlatform();
    virtual void LoadGameData();
    virtual void PreChangeGameFlow() {}
    virtual void ChangeGameFlow();

    // The name of a step, as the driver prints it.
    static const char* stepName(int step);

protected:
    // Applies a language code: the applet's code, the Japanese line breaking, the string
    // tables, the telemetry state.
    void applyLanguage(const Qo::PureString& code);

private:
    int m_announced = -1; // the step last printed
};

// Linux: the game data comes from the folder given to the driver (linuxDataFolder), else
// the program's own.
class LinuxInitAppObject : public InitAppObject {
public:
    void ObtainGameDataPath() override;
    // The code of the preferred languages (appleLanguage); Italian shortens millions "Mil".
    void ApplyLanguageSettings() override;
    // With a start table named, that table's flow object in place of the first screen; a name
    // no installed table has (said as the package that could not be read when one of that
    // name was found), or a table whose flow object cannot be made, ends the program.
    void ChangeGameFlow() override;
};

extern Qo::String linuxDataFolder;

// The installed table the driver starts (its folder or package name; empty: the first
// screen), the maker of its flow object (set by the program, which links the table logic;
// null when it cannot be started), and the exit status a failed start leaves (0 otherwise).
struct TableInfo;
extern Qo::String linuxStartTable;
extern GameFlowObject* (*linuxTableFlowMaker)(TableInfo& info);
extern int linuxStartFailure;

// A table's name in the list: the last part of its root path without the trailing "/" or
// "|" and without ".qop" ("./demo.qop|" and "tables/demo/" are both "demo").
Qo::String tableRootName(const Qo::PureString& rootPath);
