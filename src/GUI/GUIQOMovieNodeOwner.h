#pragma once

// The handle through which GUI and game code work on one node of a GUI movie: it keeps the
// movie alive and remembers the node, finds nodes below it by dotted path, gives typed views
// of it, shows and hides it, hit-tests it, moves it, fades its edges against a clip area and
// changes its render priority. Node classes come from data, so a view or operation applied
// to a kind it does not serve gives null or does nothing (logged), never a wrong cast.

#include "GUI/GUIQOMovie.h"
#include "Qo/Math.h"
#include "Qo/SharedPointer.h"
#include "Qo/Ucs2.h"

namespace Qo {
class Config;
class Material;
namespace Fp {
class Model;
class Transformable;
} // namespace Fp
} // namespace Qo

class cGameGUIQOAnim;
class cGUIQOPlaneNode;
class cGUIQORectangleAreaNode;
class cGUIQOTextNode;
class cRenderableTextObject;

class cGUIQOMovieNodeOwner {
public:
    cGUIQOMovieNodeOwner() {}
    virtual ~cGUIQOMovieNodeOwner() {}

    // Binds the node at a dotted path starting with "Root"; null when there is none.
    void Set(const Qo::SharedPointer<cGUIQOMovie>& movie, const Qo::PureString& path);
    void Set(const Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node);
    bool IsValid() const { return m_Node != nullptr; }
    void Invalidate();

    // A path below the bound node: its first level names one of the node's children.
    cGUIQOMovieNode* FindNodeByName(const Qo::PureString& path) const;
    cGUIQOMovieNode* GetNodeByName(const Qo::PureString& path) const { return FindNodeByName(path); }

    // Typed views: null when unbound, for another kind, or (for the drawables) while hidden.
    Qo::Fp::Model* AsModel() const;
    cGameGUIQOAnim* AsAnim() const;
    cGUIQOPlaneNode* AsPlane() const;
    Qo::Fp::Transformable* AsSpace() const;
    cRenderableTextObject* AsText() const;
    cGUIQORectangleAreaNode* AsArea() const;
    const Qo::Config* AsData() const;
    Qo::Material* AsMaterial(int index) const;

    void Show();
    void Hide();
    // The movie is shown and the node has been shown; the node's own visible flag is not
    // asked.
    bool IsVisible() const;

    // The nearest hit parameter along the segment, 2 for a miss.
    float IntersectSegmentMin(const Qo::Point3_float& start, const Qo::Vector3_float& segment) const;

    void SetWorldMatrix(const Qo::Matrix_float& m) { SetWorldMatrix(m_Node, m); }
    void SetWorldMatrix(cGUIQOMovieNode* node, const Qo::Matrix_float& m);
    void InvalidateWorldMatrix() { InvalidateWorldMatrix(m_Node); }
    void InvalidateWorldMatrix(cGUIQOMovieNode* node);

    // Fades the node's material towards the border of the clip area the other owner is bound
    // to.
    void SetWorldBorder(const cGUIQOMovieNodeOwner& clip, int surface);
    void SetWorldBorder(cGUIQOMovieNode* node, const Qo::Point3_float& p0, const Qo::Point3_float& p1,
                        const Qo::Point3_float& p2, const Qo::Point3_float& p3, int surface);
    // The same with points already in the node's local x, y.
    void SetBorder(cGUIQOMovieNode* node, const Qo::Point2_float& p0, const Qo::Point2_float& p1,
                   const Qo::Point2_float& p2, const Qo::Point2_float& p3, int surface);

    // Every material of the subtree at its node's "RenderPriority" plus delta.
    void SetRenderPriority(int delta) { SetRenderPriority(m_Node, delta); }
    void SetRenderPriority(cGUIQOMovieNode* node, int delta);
    void RestoreRenderPriority() { SetRenderPriority(0); }

    // Text of a shown text node: upper-cased first when the node asks for it; a size not above
    // 0 means the node's "FontSize".
    enum { UpperCaseCapacity = 2048 };
    void SetScaleText(const Qo::PureUcs2& text, float size, float minSize);
    void SetDefaultTextColor(bool withAlpha);
    void SetSelectionTextColor(bool withAlpha);
    // Between the normal (t = 0) and the selected (t = 1) look; t is not clamped.
    void AnimateSelectionColor(float t, bool withAlpha);

    Qo::SharedPointer<cGUIQOMovie> m_Movie;
    cGUIQOMovieNode* m_Node = nullptr; // not owned

private:
    // The bound text node while it holds a text object, else null.
    cGUIQOTextNode* TextNode(const char* operation) const;
    void ReportKind(const char* operation, const cGUIQOMovieNode* node) const;
};
