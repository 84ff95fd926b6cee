/*
 * Sizes and places a row or column of GUI objects. OnMeasure first lets the objects take their
 * natural length along the main axis, and when they do not fit it divides the space by weight in
 * MeasureObjectsLinear. OnLayout then turns the measured sizes into positions using padding and
 * alignment. The two are linked only by the m_MeasuredSize each object stores, so measuring has to
 * come before layout and be repeated after a change.
 */
#include "GUI/Layout/GUILayout.h"

#include <cmath>

Qo::Log& log_guilayout = *new Qo::Log(Qo::log, Qo::PureString("guilayout", 9), Qo::LogLevel_NOTICE);

namespace GUI {

namespace {

template <class... P> void LogLayout(const char* pattern, const P&... parameters) {
    if (log_guilayout.isEnabled(Qo::LogLevel_WARNING)) {
        const Qo::FormatParameter list[] = {Qo::FormatParameter(parameters)...};
        log_guilayout.logArray_(Qo::LogLevel_WARNING, Qo::PureString(pattern), int(sizeof...(P)), list);
    }
}

} // namespace

QO_RTI_DEFINE(cGUILayoutParam, "cGUILayoutParam");
tAbstractClassRTI cGUILayoutObjectInterface::s_ClassRTI(Qo::PureString("cGUILayoutObjectInterface"));
tAbstractClassRTI cGUILayoutContainer::s_ClassRTI(Qo::PureString("cGUILayoutContainer"));
QO_RTI_DEFINE(cGUILayoutLinear, "cGUILayoutLinear");

void cGUILayoutParam::SetWeight(float weight) {
    // Weights are summed and divided by when space is shared out, so one NaN or infinite value
    // would spoil every object's share.
    if (!std::isfinite(weight) || weight < 0.0f) {
        LogLayout("layout param: weight %n read as 0", weight);
        weight = 0.0f;
    }
    m_Weight = weight;
}

bool cGUILayoutContainer::AddObject(cGUILayoutObjectInterface* object) {
    if (object == nullptr)
        return false;
    // MeasureObjectsLinear keeps its working list in a stack array of this size, so the limit must
    // hold for every container.
    if (m_Objects.getCount() >= MaxObjects) {
        LogLayout("layout container: holds %n objects already, one more refused", int(MaxObjects));
        return false;
    }
    m_Objects.add(object);
    return true;
}

// Adds to the caller's sums without clearing them, and fills both axes so the caller can pick.
// Objects of 10x4 and 6x8 give a total of 16x12 and a largest of 10x8.
void cGUILayoutContainer::MeasureObjects(const sGUILayoutMeasureParam& constraint, sGUILayoutSize& largest,
                                         sGUILayoutSize& total) {
    for (cGUILayoutObjectInterface* object : m_Objects) {
        object->OnMeasure(constraint);
        const sGUILayoutSize& size = object->m_MeasuredSize;
        total.m_Width += size.m_Width;
        total.m_Height += size.m_Height;
        if (size.m_Width > largest.m_Width)
            largest.m_Width = size.m_Width;
        if (size.m_Height > largest.m_Height)
            largest.m_Height = size.m_Height;
    }
}

cGUILayoutLinear::~cGUILayoutLinear() {
    if (m_OwnsParams)
        delete m_Params;
}

void cGUILayoutLinear::SetParams(cGUILayoutParam* params, bool owned) {
    // Setting the same object again must not delete it. Ownership can be gained this way but not
    // given up.
    if (params == m_Params) {
        m_OwnsParams = m_OwnsParams || owned;
        return;
    }
    if (m_OwnsParams)
        delete m_Params;
    m_Params = params;
    m_OwnsParams = owned && params != nullptr;
}

void cGUILayoutLinear::SetOrientation(signed char value) {
    // A refused value leaves the current orientation alone. Only 0 and 1 will do, because the axis
    // is used as an index and the other axis is found as 1 minus it.
    if (value != 0 && value != 1) {
        LogLayout("linear layout: orientation %n refused", int(value));
        return;
    }
    m_Orientation = value;
}

void cGUILayoutLinear::SetVAlign(signed char value) {
    if (value < LayoutAlign_Start || value > LayoutAlign_End) {
        LogLayout("linear layout: VAlign %n refused", int(value));
        return;
    }
    m_VAlign = value;
}

void cGUILayoutLinear::SetHAlign(signed char value) {
    if (value < LayoutAlign_Start || value > LayoutAlign_End) {
        LogLayout("linear layout: HAlign %n refused", int(value));
        return;
    }
    m_HAlign = value;
}

void cGUILayoutLinear::OnMeasure(const sGUILayoutMeasureParam& constraint) {
    const int o = MainAxis();
    const int x = 1 - o;
    const int n = m_Objects.getCount();
    sGUILayoutMeasureParam free = constraint;
    // Only the main axis is freed, so the objects still see the caller's limit across it.
    free.m_Axis[o].m_Mode = LayoutMode_Free;
    sGUILayoutSize largest, total;
    MeasureObjects(free, largest, total);
    // Padding lies between objects only: three objects with padding 5 add 10.
    const int content = total[o] + (n > 0 ? m_Padding * (n - 1) : 0);
    const int limit = constraint.m_Axis[o].m_Size;
    switch (constraint.m_Axis[o].m_Mode) {
    case LayoutMode_Exact:
        // Exact shares out the space even when the content just equals the limit; AtMost does so
        // only when the content is larger.
        if (content >= limit) {
            MeasureObjectsLinear(constraint, o, 0);
            return;
        }
        m_MeasuredSize[o] = limit;
        break;
    case LayoutMode_AtMost:
        if (content > limit) {
            MeasureObjectsLinear(constraint, o, 0);
            return;
        }
        m_MeasuredSize[o] = m_FillParent ? limit : content;
        break;
    default: // free, and modes that code made up
        // Filling can enlarge but not cut: with a limit of 100, content of 60 gives 100 and
        // content of 130 stays 130.
        m_MeasuredSize[o] = m_FillParent && limit > content ? limit : content;
        break;
    }
    m_MeasuredSize[x] = largest[x];
}

// Offers each object a share of the space by weight. Those that need less keep their size and drop
// out, and what they leave is shared again among the rest. With 100 to share and weights 1, 1 and
// 2 the offers are 25, 25 and 50; if the first takes only 10, the next pass offers 30 and 60.
void cGUILayoutLinear::MeasureObjectsLinear(const sGUILayoutMeasureParam& constraint, int axis, int) {
    const int o = axis;
    const int x = 1 - o;
    const int n = m_Objects.getCount();
    // A fixed list on the stack: shrinking runs inside screen activation and allocates nothing.
    cGUILayoutObjectInterface* active[MaxObjects];
    int count = 0;
    float activeWeight = 0.0f;
    for (int i = 0; i < n && count < MaxObjects; ++i) {
        active[count++] = m_Objects[i];
        activeWeight += m_Objects[i]->GetWeight();
    }
    sGUILayoutMeasureParam atMost = constraint;
    atMost.m_Axis[o].m_Mode = LayoutMode_AtMost;
    // Padding is taken off first. It may exceed the limit, and the negative rest then gives every
    // object a share of 0.
    int remaining = constraint.m_Axis[o].m_Size - (n > 0 ? m_Padding * (n - 1) : 0);
    float totalWeight = activeWeight;
    for (;;) {
        // The space and weight are fixed for the pass, so an object dropping out does not change
        // the offers to those after it until the next pass.
        const int r = remaining;
        const float wt = totalWeight;
        const int passCount = count;
        bool left = false;
        for (int i = 0; i < count;) {
            cGUILayoutObjectInterface* object = active[i];
            const float weight = object->GetWeight();
            // No active weight shares equally; a share stays within what is left.
            float share = wt > 0.0f ? float(r) * weight / wt : float(r) / float(passCount);
            const float most = r > 0 ? float(r) : 0.0f;
            // Written as a negated test so that NaN also ends up as 0, which a plain "less than 0"
            // would let through.
            if (!(share >= 0.0f))
                share = 0.0f;
            if (share > most)
                share = most;
            // Fractions are cut off and not handed out: 100 among three equal objects gives 33
            // each and leaves 1 over.
            const int size = int(share);
            atMost.m_Axis[o].m_Size = size;
            object->OnMeasure(atMost);
            const int measured = object->m_MeasuredSize[o];
            if (measured < size) {
                remaining -= measured;
                activeWeight -= weight;
                // Closing the gap keeps the objects in order. The index stays put, because the
                // next object has moved into this place.
                for (int j = i + 1; j < count; ++j)
                    active[j - 1] = active[j];
                --count;
                left = true;
            } else {
                ++i;
            }
        }
        // Another pass needs at least one object to have dropped out, so the loop ends after at
        // most as many passes as there are objects.
        if (!left || count == 0)
            break;
        // Repeated float subtraction can end slightly below zero; that counts as no weight and
        // leads to equal shares.
        totalWeight = activeWeight > 0.0f ? activeWeight : 0.0f;
    }
    int largest = 0;
    for (cGUILayoutObjectInterface* object : m_Objects)
        if (object->m_MeasuredSize[x] > largest)
            largest = object->m_MeasuredSize[x];
    m_MeasuredSize[x] = largest;
    // The full limit is reported, even when the objects together took less.
    m_MeasuredSize[o] = constraint.m_Axis[o].m_Size;
}

void cGUILayoutLinear::OnLayout(const sGUILayoutRefPosition& position, const sGUILayoutSize& size) {
    const int o = MainAxis();
    const int x = 1 - o;
    const int n = m_Objects.getCount();
    // Without this, the padding for n - 1 gaps would come out negative.
    if (n == 0)
        return;
    const int mainAlign = o == 1 ? m_VAlign : m_HAlign;
    const int crossAlign = o == 1 ? m_HAlign : m_VAlign;
    int gaps = m_Padding * (n - 1);
    int sum = 0;
    for (cGUILayoutObjectInterface* object : m_Objects)
        sum += object->m_MeasuredSize[o];
    int offset = 0;
    switch (mainAlign) {
    case LayoutAlign_Centre:
        // When the objects are longer than the space the offset is negative, so they stick out
        // about equally at both ends.
        offset = (size[o] - (sum + gaps)) / 2;
        break;
    case LayoutAlign_Spread:
        // A single object has no gap to widen, so the whole spare length goes in front of it and
        // it sits at the end. With more objects the spare length replaces the padding.
        if (n == 1)
            offset = size[o] - sum;
        else
            gaps = size[o] - sum;
        break;
    case LayoutAlign_End:
        offset = size[o] - (sum + gaps);
        break;
    default:
        break;
    }
    for (int i = 0; i < n; ++i) {
        cGUILayoutObjectInterface* object = m_Objects[i];
        const sGUILayoutSize& own = object->m_MeasuredSize;
        sGUILayoutRefPosition at = position;
        at[o] += offset;
        // Spread on the cross axis acts as start.
        if (crossAlign == LayoutAlign_Centre)
            at[x] += (size[x] - own[x]) / 2;
        else if (crossAlign == LayoutAlign_End)
            at[x] = position[x] + size[x] - own[x];
        // Each object gets its own measured size; it is not stretched to the container's width
        // across the axis.
        object->OnLayout(at, own);
        // The number of gaps still to come. Dividing what is left each time loses nothing to
        // rounding: 10 over three gaps gives 3, then 7 / 2 = 3, then the remaining 4.
        const int k = n - 1 - i;
        const int gap = k < 2 ? gaps : gaps / k;
        gaps -= gap;
        offset += gap + own[o];
    }
}

} // namespace GUI
