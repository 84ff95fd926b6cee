#pragma once

// The menu skin layer: a skinned 3-D model behind the menus (the movie "skin.cfg", or
// "skin_p.cfg" upright) whose textures follow the selected table's skin. A loaded skin is not
// cross-faded: clip 0 of "Root.SkinnedModel.Anim" takes the model away, the textures of the
// cTabletJDTextureChanger's loaded set are swapped while it is out of sight, and clip 1 brings it
// back. A skin loaded while the movie is hidden is applied at once.

#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/Skin/GUISkinChangers.h"

class cTabletJDSkinLayer : public cVAVOZILayer {
public:
    QO_GUI_LAYER_RTI(cTabletJDSkinLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        cVAVOZILayer::InitClass(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum eSkinChange { Change_None = 0, Change_Revealing = 1, Change_Hiding = 2 };
    enum { Clip_Hide = 0, Clip_Reveal = 1 };

    cTabletJDSkinLayer() {}
    explicit cTabletJDSkinLayer(const Qo::PureString& name) : cVAVOZILayer(name) {}
    ~cTabletJDSkinLayer() override;

    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return false; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnGestureEvent(GUI::sGestureData&) override {}
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int orientation) override;
    void SetOwner(cKELMenuObject* owner) override;

    void Activate();
    void Deactivate();
    void SetScene(Qo::Fp::Scene* scene);
    void OnSkinLoaded(int id);
    void ProcessSkinChange();
    void StartSkinChange();
    void FinishSkinChange();

    int GetSkinChangeState() const { return m_SkinChangeState; }
    const Qo::SharedPointer<cGUIQOMovie>& GetMovie() const { return m_Movie; }
    const Qo::SharedPointer<cGUIQOMovie>& GetLandscapeMovie() const { return m_LandscapeMovie; }
    const Qo::SharedPointer<cGUIQOMovie>& GetPortraitMovie() const { return m_PortraitMovie; }
    const Qo::SharedPointer<cTabletJDSkinTextureSet>& GetAppliedSet() const { return m_AppliedSet; }
    const Qo::SharedPointer<cTabletJDSkinTextureSet>& GetNextSet() const { return m_NextSet; }
    cGUIQOMovieNodeOwner& GetAnim() { return m_Anim; }

private:
    bool MovieShown() const { return m_Movie && m_Movie->m_Shown; }
    bool AnimBound() const;

    Qo::SharedPointer<cGUIQOMovie> m_Movie;
    Qo::SharedPointer<cGUIQOMovie> m_LandscapeMovie;
    Qo::SharedPointer<cGUIQOMovie> m_PortraitMovie;
    cGUIQOMovieNodeOwner m_Anim;
    Qo::SharedPointer<cTabletJDSkinTextureSet> m_AppliedSet;
    Qo::SharedPointer<cTabletJDSkinTextureSet> m_NextSet;
    Qo::Fp::Scene* m_Scene = nullptr;
    bool m_Active = false;
    int32_t m_SkinChangeState = Change_None;
    bool m_Registered = false;
};
