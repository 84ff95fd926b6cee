#pragma once

// The root screen of the main menu: the matrix of table icons and the main-menu buttons. A
// focus move over the icons is applied a few updates after the focus settles (active table,
// GUI skin, name voice-over); a click opens the table page, a pack group's screen, the store's
// buy process or the trailer. The buttons lead to the options, trophies, leaderboards, help and
// tournaments, the dashboard, the store's restore, social pages, the feedback mail, the current
// cross promotion, the bundle store and the tutorial, and ask before quitting.
// What the screen needs of subsystems not built yet (sign-in, catalogue, bundles, promotions,
// the dashboard, the system's version and mail) goes through the seam cCollectionScreenServices.

#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/Components/CollectionLayoutCreator.h"
#include "KEL_GUI/Screens/CrossPromotionBase.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "PlatformLib/Event.h"
#include "Qo/Delegate.h"
#include "Qo/SharedPointer.h"
#include "Qo/VSharedObject.h"

class cTableCollectionComponent;
class cTableInfoBase;
class cAnimatedButtonLayout;

// Offline defaults: no internet, nobody signed in, no public bundle, no promotion, no bundle
// layer; the system version is the shell's 8.0 and mail cannot be sent. The social pages are
// settings, empty by default (an empty one is refused, logged). The events are raised by the
// real services: the catalogue changed, the network state changed, a server-tuned parameter
// changed.
class cCollectionScreenServices {
public:
    enum eSocial { Social_Facebook = 0, Social_Twitter = 1 };

    virtual ~cCollectionScreenServices() {}
    virtual bool IsInternet() { return false; }
    // True when the player is signed in; otherwise starts the sign-in, which calls done with
    // the result later, and answers false. Without internet: the "GO_ONLINE" box, false.
    virtual bool ForceSignInIfNeeded(const Qo::Delegate<void(bool)>& done);
    virtual float GetSystemVersion() { return 8.0f; }
    virtual bool CanSendMail() { return false; }
    virtual void OpenDashboard() {}
    virtual bool HasPublicBundle() { return false; }
    virtual Qo::SharedPointer<cCrossPromotionBase> FindActivePromotion() {
        return Qo::SharedPointer<cCrossPromotionBase>();
    }
    // Shows the bundle store layer "Bundles" with "Button"; false when there is none.
    virtual bool ActivateBundleLayer();
    virtual void StartRestoreTables();
    // Opens the maker's page on that network through the OS features; false when refused.
    virtual bool OpenSocialPage(int network);

    // The "GO_ONLINE" box (kind 1, priority 1, "MBOK").
    static void ShowGoOnline();

    Qo::String m_SocialPages[2];
    PlatformLib::Event<void()> m_CatalogueChanged;
    PlatformLib::Event<void(int)> m_NetworkChanged;
    PlatformLib::Event<void()> m_ParameterChanged;
};

cCollectionScreenServices& GetCollectionScreenServices();
void SetCollectionScreenServices(cCollectionScreenServices* services);

// The layout creator of a screen's matrix: given in place (the screen's) or made from a file.
template <class D> class tLayoutCreatorRTIProperty : public tObjPtrRTIProperty<D, cCollectionLayoutCreator> {
public:
    using tObjPtrRTIProperty<D, cCollectionLayoutCreator>::tObjPtrRTIProperty;
    void SerializeFrom(cObjectPtr owner, const Qo::ConfigNode& node, cConfigSerializer* serializer) override {
        D* screen = static_cast<D*>(owner.object);
        cCollectionLayoutCreator* before = screen->m_Matrix.m_Creator;
        tObjPtrRTIProperty<D, cCollectionLayoutCreator>::SerializeFrom(owner, node, serializer);
        if (screen->m_Matrix.m_Creator != before)
            screen->m_Matrix.m_CreatorOwned = true;
    }
    void SetObjPtrProperty(cObjectPtr owner, cObjectPtr target) const override {
        D* screen = static_cast<D*>(owner.object);
        screen->m_Matrix.SetCreator(static_cast<cCollectionLayoutCreator*>(target.object), false);
    }
};

// What the collection screen and the skin selector share: the layout creator, the matrix on
// "Root.Matrix" with its icons and the empty-cell texture "gui_table_icon.qot".
class cCollectionMatrixParts {
public:
    cCollectionMatrixParts() {}
    ~cCollectionMatrixParts();
    cCollectionMatrixParts(const cCollectionMatrixParts&) = delete;
    cCollectionMatrixParts& operator=(const cCollectionMatrixParts&) = delete;

    void SetCreator(cCollectionLayoutCreator* creator, bool owned);
    // A new creator read from that file (owned).
    void SetConfig(const Qo::String& name);
    // The matrix with its icons in the screen's group; its navigation node the default focus.
    cTableCollectionComponent* Create(GUI::cGUIScreenHandler& screen, int id, bool autoActivate);
    // Loader thread: lists the empty-cell picture for the change's uploads (no GL there).
    void Upload(Qo::UploadRepository& repository);
    // Main thread: uploads it now.
    void Upload();
    // The voice-over of a table's name when it has one not playing now; else the press sound.
    static bool PlayNameVO(int voiceOver);
    static void PlayPressSound();
    // The entry of the matrix's icon at that index, and its id; null for no such icon or entry.
    Qo::SharedPointer<cTableInfoBase> IconEntry(int index, int& id) const;

    cCollectionLayoutCreator* m_Creator = nullptr;
    bool m_CreatorOwned = false;
    cCollectionLayoutCreator m_EmptyCreator;
    cTableCollectionComponent* m_Matrix = nullptr; // the screen group's
    cGUIQOTexture m_EmptyTexture;
};

class cCollectionScreen : public cDelayedActivationScreen {
public:
    QO_RTI_CONCRETE(cCollectionScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, bool>("UseLayout", &D::m_UseLayout));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("Padding", &D::m_Padding));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("HAlign", &D::m_HAlign));
        record->AddProperty(new tLayoutCreatorRTIProperty<D>("CLC", &D::m_CLCSlot));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("CLCConfig", &D::SetCLCConfig, nullptr));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        Id_Options = 1,
        Id_Trophy = 2,
        Id_Leaderboards = 3,
        Id_Help = 4,
        Id_Exit = 5,
        Id_DashBoard = 6,
        Id_Tournament = 7,
        Id_Restore = 8,
        Id_Facebook = 9,
        Id_Twitter = 10,
        Id_Feedback = 11,
        Id_Promotion = 12,
        Id_Bundles = 13,
        Id_Matrix = 14,
        Id_Unused15 = 15,
        Id_Tutorial = 16,
        Id_Unused17 = 17,
        Id_Layout = 18,
        // Updates from the last focus move to applying the selection.
        SelectionDelay = 5,
    };
    static constexpr float kDelayStep = 0.05f;

    cCollectionScreen();
    ~cCollectionScreen() override;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnUpload(Qo::UploadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void Activate(int flags) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int kind, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }

    cButtonSetButton* CreateButton(const char* node, int id, float& delay, bool autoActivate);
    void UpdatePromotionButton();
    void UpdateBundleButton();
    void SetCLCConfig(const Qo::String& name) { m_Matrix.SetConfig(name); }

    cTableCollectionComponent* GetMatrix() const { return m_Matrix.m_Matrix; }
    cAnimatedButtonLayout* GetButtonLayout() const { return m_ButtonLayout; }
    int GetCountdown() const { return m_SelectionCountdown; }
    const Qo::SharedPointer<cCrossPromotionBase>& GetPromotion() const { return m_Promotion; }

    bool m_UseLayout = true;
    signed char m_Padding = 0;
    signed char m_HAlign = 1;
    // The property's slot; the creator lives in m_Matrix.
    cCollectionLayoutCreator* m_CLCSlot = nullptr;
    cCollectionMatrixParts m_Matrix;

private:
    void Subscribe();
    void Unsubscribe();
    void OnCatalogueChanged();
    void OnNetworkChanged(int);
    void OnTableListStamp();
    void ApplySelection();
    void OpenIcon(int index);
    void SignInAndGo(const char* screen);
    void OnSignedIn(bool success);
    void Navigate(const char* screen);
    void AskExit();
    void OnExitYes(cGUIMsgBoxProcess*);
    void ActivateTutorial();
    void DropPromotion();
    void RefreshMatrices();

    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_AnimRight;
    int32_t m_SelectionCountdown = 0;
    int32_t m_LastAnnounced = -1;
    bool m_OpenGroupRequest = false;
    bool m_OpenTableRequest = false;
    const char* m_SignInTarget = nullptr;
    cButtonLayer::cButtonSet m_EmptyButtonSet;
    Qo::SharedPointer<cCrossPromotionBase> m_Promotion;
    cGUIQOTexture m_PromotionTexture;
    cAnimatedButtonLayout* m_ButtonLayout = nullptr; // the screen group's
    PlatformLib::EventHandler<void()> m_CatalogueHandler;
    PlatformLib::EventHandler<void(int)> m_NetworkHandler;
    PlatformLib::EventHandler<void()> m_ParameterHandler;
    PlatformLib::EventHandler<void()> m_TableListHandler;
};
