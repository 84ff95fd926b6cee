#pragma once

// Navigators: the stack policy of a screen collection. They decide which screen becomes
// current on each navigation request, which one is deactivated or left running underneath,
// and what the collection's stack and history remember for going back. `flags` are always
// the activation flags of the screen that becomes current and `param` the deactivation flags
// of the screen that stops being current; both pass through uninterpreted.

#include "GUI/RTISystem/ClassRTI.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

namespace GUI {

class cGUIScreen;
class cGUIScreenCollection;

class cGUIScreenCollectionNavigationInterface : public Qo::SharedObject {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase*, D*) {}

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUIScreenCollectionNavigationInterface() {}
    virtual void NavForward(const Qo::PureString& name, unsigned int flags, unsigned int param) = 0;
    virtual void NavBack(unsigned int count, unsigned int flags, unsigned int param) = 0;
    virtual void NavBackPrevious(unsigned int flags, unsigned int param) = 0;
    // Back to the lowest stacked screen of that name; flags and param are not passed on.
    virtual void NavBackTo(const Qo::PureString& name, unsigned int flags, unsigned int param);
    virtual void NavBackToEntryPoint(unsigned int flags, unsigned int param);
    // Starts a new stack at the named screen; during an orientation change the screen is
    // made current but left for the collection to activate. An unknown name changes nothing.
    virtual void NavToEntryPoint(const Qo::PureString& name, unsigned int flags, unsigned int param);
    virtual void NavForwardFromEntryPoint(const Qo::PureString& entry, const Qo::PureString& name,
                                          unsigned int flags, unsigned int param);
    virtual void NavBackToScreenInStack(const Qo::PureString& name, unsigned int flags) = 0;

    void SetCollection(cGUIScreenCollection* collection) { m_Collection = collection; }
    cGUIScreenCollection* GetCollection() const { return m_Collection; }

    cGUIScreenCollection* m_Collection = nullptr;

protected:
    // Deactivates the current screen with param and keeps it among the closing screens while
    // it animates out. False when its handler navigated meanwhile: that navigation stands and
    // the caller stops.
    bool Leave(unsigned int param);
    // Makes the screen current and activates it.
    void Enter(cGUIScreen* screen, unsigned int flags);
    cGUIScreen* Find(const Qo::PureString& name) const;
};

// A plain stack.
class cDefaultGUIScreenCollectionNavigator : public cGUIScreenCollectionNavigationInterface {
public:
    QO_RTI_CONCRETE(cDefaultGUIScreenCollectionNavigator)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIScreenCollectionNavigationInterface>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void NavForward(const Qo::PureString& name, unsigned int flags, unsigned int param) override;
    // Never pops the entry point: a count not smaller than the depth does nothing.
    void NavBack(unsigned int count, unsigned int flags, unsigned int param) override;
    void NavBackPrevious(unsigned int, unsigned int) override {}
    void NavBackToScreenInStack(const Qo::PureString& name, unsigned int flags) override;
};

// The tablet menus' navigator: a screen that is not independent opens as an overlay over the
// screen it came from, which keeps running beneath it; an independent screen closes every
// screen below it. It keeps a history for NavBackPrevious and switches the collection's
// background animation through the installed hook.
class cDO3GUIScreenCollectionNavigator : public cGUIScreenCollectionNavigationInterface {
public:
    QO_RTI_CONCRETE(cDO3GUIScreenCollectionNavigator)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIScreenCollectionNavigationInterface>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void NavForward(const Qo::PureString& name, unsigned int flags, unsigned int param) override;
    // A count not smaller than the depth does nothing.
    void NavBack(unsigned int count, unsigned int flags, unsigned int param) override;
    void NavBackPrevious(unsigned int flags, unsigned int param) override;
    void NavBackToScreenInStack(const Qo::PureString&, unsigned int) override {}

private:
    void UpdateBackgroundAnimation(const cGUIScreen* screen);
};

} // namespace GUI
