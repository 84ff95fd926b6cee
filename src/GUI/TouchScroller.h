#pragma once

// Turns a finger dragging over a touch area into a two-dimensional scroll position counted in
// items (1-based), clamped to the ranges or wrapping around them.

#include "GUI/GUITouchArea.h"

class cTouchScroller {
public:
    struct sDescriptor {
        float m_ItemWidth = 0.0f;
        float m_ItemHeight = 0.0f;
        float m_Reserved0 = 0.0f; // kept for the owners, not read here
        float m_Reserved1 = 0.0f;
        cGUIQOMovieNodeOwner* m_AreaNode = nullptr; // not owned
        int32_t m_Filter = 0;
        bool m_Wrap = false;
    };

    cTouchScroller() {}

    void Init(const sDescriptor& descriptor);
    // Items as the touch area node's size divided into the grid.
    void SetupItemSize(int rows, int columns);
    void SetRange(int x, int y);
    void SetScrollPosition(float x, float y);
    void CheckSelectorPos(float& pos, int range) const;
    void Process(float dt);
    bool OnTouchEvent(GUI::sTouchEventData& event) { return m_TouchArea.OnTouchEvent(event); }
    void OnGesture(GUI::sGestureData& gesture) { m_TouchArea.OnGesture(gesture); }
    void Reset() { m_TouchArea.InvalidateTouch(); }
    void Lock();
    void Unlock();
    // Items per second of the last gesture update, for handing a release to a glide.
    float GetXScrollSpeed() const { return 33.0f * m_TouchArea.GetAreaWidth() * m_TouchArea.m_Delta.x; }
    float GetYScrollSpeed() const { return 33.0f * m_TouchArea.GetAreaHeight() * m_TouchArea.m_Delta.y; }

    float m_ItemWidth = 0.0f;
    float m_ItemHeight = 0.0f;
    float m_Reserved0 = 0.0f;
    float m_Reserved1 = 0.0f;
    cGUIQOMovieNodeOwner* m_AreaNode = nullptr;
    int32_t m_Filter = 0;
    bool m_Wrap = false;
    int32_t m_RangeX = 0;
    int32_t m_RangeY = 0;
    bool m_Locked = true;
    float m_LastTouchX = 0.0f, m_LastTouchY = 0.0f;
    float m_LastDeltaX = 0.0f, m_LastDeltaY = 0.0f;
    float m_ScrollX = 0.0f, m_ScrollY = 0.0f;
    cGUITouchArea m_TouchArea;
    int32_t m_DragState = 0; // 0 idle, 1 dragging
};
