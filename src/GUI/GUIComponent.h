#pragma once

// Components: the interactive and animated elements of a screen (buttons, list boxes,
// sliders, texts, pictures), and the group that owns a screen's or a composite component's
// components, runs their life cycle in step with its owner, finds them by id and passes the
// (kind, id) events they raise to one receiver.

#include "GUI/GUICodes.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Qo/Array.h"
#include "Qo/Delegate.h"

namespace GUI {

class cGUIComponentGroup;

class cGUIComponent {
public:
    static tAbstractClassRTI s_ClassRTI;

    // Adopted by group when group is not null.
    cGUIComponent(cGUIComponentGroup* group, int id);
    // Made by class name: no group, id -1.
    cGUIComponent();

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUIComponent() {}
    virtual void Initialize() {}
    virtual void PostInitialize() {}
    virtual void Activate() = 0;
    virtual void Update(float dt) { (void)dt; }
    virtual void Deactivate() = 0;
    virtual void Deactivated() = 0;
    virtual void Disable() {}
    virtual void Enable() {}

    // The group's OnComponentEvent(kind, id); dropped for a component in no group.
    void GenerateEvent(int kind) const;

    // This component viewed as I through its class record; null when its class offers none.
    template <class I> I* GetInterface() const {
        const cObjectPtr self(dynamic_cast<void*>(const_cast<cGUIComponent*>(this)), GetClass());
        return static_cast<I*>(self.GetInterface(&I::s_ClassRTI).object);
    }

    // The component base registers nothing on a derived class's record.
    template <class D> static void InitClass(cClassRTIBase*, D*) {}

    bool IsFlagSet(uint32_t bits) const { return (m_Flags & bits) != 0; }
    int GetID() const { return m_ID; }
    cGUIComponentGroup* GetGroup() const { return m_Group; }

    cGUIComponentGroup* m_Group = nullptr;
    uint32_t m_Flags = ComponentFlag_AutoActivate;
    int32_t m_ID = -1;
};

// Walks go by index and read the count again after each call, so a component's callback may
// add components or navigate without the walk reading past the list.
class cGUIComponentGroup {
public:
    enum {
        State_Active = 1,
        State_Deactivating = 2,
    };

    cGUIComponentGroup() {}
    cGUIComponentGroup(const cGUIComponentGroup&) = delete;
    cGUIComponentGroup& operator=(const cGUIComponentGroup&) = delete;
    // Deletes every component.
    virtual ~cGUIComponentGroup();
    virtual void Initialize();
    virtual void PostInitialize();
    virtual void Activate();
    virtual void Update(float dt);
    virtual void Deactivate();
    virtual void Deactivated();
    virtual bool IsActive() const { return (m_State & State_Active) != 0; }
    // Active, or deactivated with a component still animating out.
    virtual bool IsProcessing() const { return (m_State & (State_Active | State_Deactivating)) != 0; }
    // To the receiver; dropped when none is set.
    virtual void OnComponentEvent(int kind, int id);

    void AddComponent(cGUIComponent* component);
    // The index of the first component with that id, or -1.
    int FindComponent(int id) const;
    // The class argument is not checked: callers cast the result. Null for an unknown id or
    // an index out of range.
    cGUIComponent* GetComponent(int id, cClassRTIBase* cls) const;
    cGUIComponent* GetComponentByIndex(int index, cClassRTIBase* cls) const;
    // Nothing for an unknown id or an index out of range.
    void ActivateComponent(int id);
    void ActivateComponentByIndex(int index);
    void DeactivateComponent(int id, bool now);
    void DeactivateComponentByIndex(int index, bool now);
    int GetComponentCount() const { return m_Components.getCount(); }

    void SetEventReceiver(const Qo::DelegateBaseVoid2<int, int>& receiver) { m_EventReceiver = receiver; }

    Qo::DelegateBaseVoid2<int, int> m_EventReceiver;
    Qo::DynamicArray<cGUIComponent*> m_Components;
    uint32_t m_State = 0;
};

} // namespace GUI
