#pragma once

// The hot-seat rules over a running table: the penalty and the goal (a score limit, or a time
// limit with its running clock). Shown while the in-game HUD shows.

#include "GUI/GUIComponent.h"
#include "GUI/GUIQOMovie.h"
#include "KEL_GUI/KELMenuObject.h"
#include "PlatformLib/Event.h"
#include "Qo/Ucs2.h"

class cSimpleLabelComponent;
class GLTable;
class PlayTable;

class cMetaGameInfoLayer : public cVAVOZILayer {
public:
    QO_GUI_LAYER_RTI(cMetaGameInfoLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        cVAVOZILayer::InitClass(record, p);
    }

    cMetaGameInfoLayer() {}
    cMetaGameInfoLayer(const Qo::PureString& name, short priority, GLTable* table);
    ~cMetaGameInfoLayer() override;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void SetOwner(cKELMenuObject*) override {}

    void Activate();
    void Deactivate();
    // Brings the labels in line with the running meta game (first time: penalty and goal;
    // later the clock of a time game).
    void WriteTexts();

    // "mm:ss" of whole seconds, minutes and seconds at least two digits each.
    static void FormatClock(int seconds, Qo::EmbeddedUcs2<16>& out);

    Qo::SharedPointer<cGUIQOMovie> m_Movie;
    GUI::cGUIComponentGroup m_Group;
    cSimpleLabelComponent* m_Labels[2] = {nullptr, nullptr};
    GLTable* m_Table = nullptr;
    PlayTable* m_PlayTable = nullptr;
    bool m_Active = false;
    bool m_LargeDisplay = false;
    bool m_Shown = false;
    bool m_TextsSet = false;
    int32_t m_LastSeconds = -1;
    // What each label was given last.
    Qo::EmbeddedUcs2<256> m_LabelTexts[2];
    PlatformLib::EventHandler<void()> m_ShownHandler;
    PlatformLib::EventHandler<void()> m_HiddenHandler;

private:
    bool ComputeShown() const;
    void ShowLabels(bool shown);
    void SetLabel(int index, const char* key, const Qo::PureUcs2& value);
};
