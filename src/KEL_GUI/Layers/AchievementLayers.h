#pragma once

// Two overlay layers a GUI configuration can create by class name: cGUIAchiFlipLayer shows
// unlocked achievements one after the other, each as its picture on a flipping panel, and
// swallows the input while it flips; cGUICelebrationLayer plays a movie with three particle
// nodes. Both draw their own scene only in the pass after the post effect. Nothing in the game
// starts them: QueueAchievement (flip) and SetActive (celebration) are the way in. Pictures of a
// social trophy group come through the seam cAchievementLayerServices (offline: none).

#include "GUI/GUILayer.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/KELMenuObject.h"

#include "Qo/Scene.h"
#include "Qo/String.h"

class cAchievementLayerServices {
public:
    virtual ~cAchievementLayerServices() {}
    // The picture path of the social trophy group's entry; false when the id is no such group or
    // it has no entry at the index.
    virtual bool GetSocialTrophyPicture(int groupId, int index, Qo::String& path) {
        (void)groupId;
        (void)index;
        (void)path;
        return false;
    }
};

cAchievementLayerServices& GetAchievementLayerServices();
void SetAchievementLayerServices(cAchievementLayerServices* services);

class cGUIAchiFlipLayer : public GUI::cGUILayer {
public:
    QO_GUI_LAYER_RTI(cGUIAchiFlipLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { kMaxQueue = 10 };
    struct Entry {
        int32_t id = 0;    // a table context id or a social trophy group id
        int32_t index = 0; // the achievement within it
    };

    cGUIAchiFlipLayer();
    explicit cGUIAchiFlipLayer(const Qo::PureString& name);
    ~cGUIAchiFlipLayer() override;

    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    void Render() override;
    void Render(int flags);
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return true; }
    // While active everything is swallowed so that nothing below reacts during the flip.
    bool OnButtonEvent(GUI::sButtonEventData&) override { return m_Active; }
    bool OnTouchEvent(GUI::sTouchEventData&) override { return m_Active; }
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;

    // Appends an achievement (refused, logged, past 10) and, when the layer is inactive, starts
    // flipping.
    bool QueueAchievement(int id, int index);
    void ActivateNext();
    void Deactivate();
    // The picture of the achievement; true when there is one.
    bool LoadTexture(int id, int index);
    void SetMovie(const Qo::PureString& name) { m_MovieName = name; }

    int GetQueueLength() const { return m_QueueLength; }
    const Entry& GetEntry(int i) const { return m_Queue[i]; }
    const Qo::SharedPointer<cGUIQOMovie>& GetMovie() const { return m_Movie; }
    cGUIQOMovieNodeOwner& GetIcon() { return m_Icon; }
    cGUIQOMovieNodeOwner& GetAnim() { return m_Anim; }
    cGUIQOTexture& GetPicture() { return m_Picture; }
    Qo::Fp::Scene& GetScene() { return m_Scene; }

    class cRenderInterface : public cVAVOZIFlaggedRenderableLayerInterface {
    public:
        cGUIAchiFlipLayer* m_Layer = nullptr;
        void Render(int flags) override { m_Layer->Render(flags); }
    } m_RenderInterface;

private:
    bool MovieShown() const { return m_Movie && m_Movie->m_Shown; }

    Qo::String m_MovieName;
    Qo::SharedPointer<cGUIQOMovie> m_Movie;
    Qo::Fp::Scene m_Scene;
    cGUIQOMovieNodeOwner m_Root, m_Anim, m_Icon;
    cGUIQOTexture m_Picture;
    Entry m_Queue[kMaxQueue];
    int32_t m_QueueLength = 0;
    cKELRenderCamera m_RenderCamera;
    Qo::Fp::Camera* m_SceneCamera = nullptr; // the movie's own, set up per orientation
    bool m_Active = false;
};

template <class D> void cGUIAchiFlipLayer::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<GUI::cGUILayer>(record, p);
    record->AddProperty(
        new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>("Movie", &D::SetMovie, nullptr));
    record->AddInterface(
        new cInterfaceDefinitionBase(cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI, [](cObjectPtr o) {
            return o.object ? cObjectPtr(static_cast<cVAVOZIFlaggedRenderableLayerInterface*>(
                                             &static_cast<D*>(o.object)->m_RenderInterface),
                                         &cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI)
                            : cObjectPtr();
        }));
}

class cGUICelebrationLayer : public GUI::cGUILayer {
public:
    QO_GUI_LAYER_RTI(cGUICelebrationLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    cGUICelebrationLayer();
    explicit cGUICelebrationLayer(const Qo::PureString& name);
    ~cGUICelebrationLayer() override;

    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    void Render() override;
    void Render(int flags);
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return false; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnGestureEvent(GUI::sGestureData&) override {}
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    // Shows (or hides) the movie and starts (or stops) processing it.
    void SetActive(bool active);
    void SetMovie(const Qo::PureString& name) { m_MovieName = name; }
    const Qo::SharedPointer<cGUIQOMovie>& GetMovie() const { return m_Movie; }

    class cRenderInterface : public cVAVOZIFlaggedRenderableLayerInterface {
    public:
        cGUICelebrationLayer* m_Layer = nullptr;
        void Render(int flags) override { m_Layer->Render(flags); }
    } m_RenderInterface;

    cGUIQOMovieNodeOwner m_Root, m_Anim, m_Particle1, m_Particle2, m_Particle3;

private:
    Qo::String m_MovieName;
    Qo::SharedPointer<cGUIQOMovie> m_Movie;
    Qo::Fp::Scene m_Scene;
    bool m_Active = false;
};

template <class D> void cGUICelebrationLayer::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<GUI::cGUILayer>(record, p);
    record->AddProperty(
        new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>("Movie", &D::SetMovie, nullptr));
    record->AddInterface(
        new cInterfaceDefinitionBase(cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI, [](cObjectPtr o) {
            return o.object ? cObjectPtr(static_cast<cVAVOZIFlaggedRenderableLayerInterface*>(
                                             &static_cast<D*>(o.object)->m_RenderInterface),
                                         &cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI)
                            : cObjectPtr();
        }));
}
