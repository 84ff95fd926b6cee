#pragma once

// What the roads watch in the running program: the flow object's class as it changes, the
// screen events, each line led by its frame, and the result screen's score label.

#include "App/GameFlow.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Screens/SingleResultScreen.h"
#include "gui/support/RecordingHost.h"
#include "kelgui/support/ScreenEventRecord.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace acceptance {

inline std::string ClassName(const void* object, const std::type_info& type) {
    if (object == nullptr)
        return "none";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : type.name();
}

// What the result screen's score label shows ("?" when there is no result screen).
inline std::string ResultScoreText() {
    for (int i = 0; i < GUI::gGUI.m_Layers.getCount(); ++i) {
        auto* collection = dynamic_cast<GUI::cGUIScreenCollection*>(GUI::gGUI.m_Layers[i].get());
        GUI::cGUIScreen* screen =
            collection != nullptr ? collection->GetScreenByName(Qo::PureString("ResultScreen")) : nullptr;
        auto* result = screen != nullptr ? dynamic_cast<cSingleResultScreen*>(screen->GetHandler()) : nullptr;
        if (result == nullptr)
            continue;
        auto* label = dynamic_cast<cBasicGUIComponent*>(
            result->m_ComponentGroup->GetComponent(cSingleResultScreen::Id_Score, nullptr));
        cGUIQOTextNode* node = label != nullptr ? KELWidgets::TextNodeOf(label->m_NodeOwner) : nullptr;
        if (node != nullptr && node->m_TextObject != nullptr)
            return qotest::Utf8(node->m_TextObject->m_Content.GetText());
    }
    return "?";
}

// The flow changes ("frame flow Class", among the lines a watcher adds) and the screen events of
// a run.
struct RoadWatch {
    qotest::ScreenEventRecord events;
    std::vector<std::string> lines;
    const void* flow = nullptr;
    std::string flowClass;
    long frame = 0;

    RoadWatch() {
        events.prefix = [this] { return std::to_string(frame + 1) + " "; };
    }
    void Frame(long number) {
        frame = number;
        GameFlowObject* now = gameFlow.currentObject();
        const std::string name = now != nullptr ? ClassName(now, typeid(*now)) : "none";
        if (now != flow || name != flowClass) {
            flow = now;
            flowClass = name;
            lines.push_back(std::to_string(number) + " flow " + name);
        }
    }
    // The lines and events in frame order.
    std::vector<std::string> Record() const {
        std::vector<std::string> record = lines;
        record.insert(record.end(), events.lines.begin(), events.lines.end());
        std::stable_sort(record.begin(), record.end(), [](const std::string& a, const std::string& b) {
            return std::atol(a.c_str()) < std::atol(b.c_str());
        });
        return record;
    }
};

} // namespace acceptance
