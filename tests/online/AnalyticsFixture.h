#pragma once

// What the analytics and metric tests share: a listener on one event class, a client that
// records every analytics event it is handed, installed for a scope, and "game_cfg.qop" holding a
// "metric_events.cfg" text in a memory file system.

#include "Events/MetricSystem.h"
#include "KEL_GUI/Events/ScreenEvents.h"

#include "Qo/SimpleMemoryFileSystem.h"
#include "support/FakeInputStream.h"
#include "support/FileSystemSupport.h"
#include "writers/PackageWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace onlinetest {

struct RecordedAnalyticsEvent {
    std::string name;
    // False for an event logged by name alone.
    bool withDictionary = false;
    std::vector<std::pair<std::string, std::string>> params;
};

// The events one class's record delivers while the object lives (pointers to the senders'
// objects: read them only inside the trigger's scope or for identity).
struct Heard {
    tEventEmitterRTIClass* record;
    std::vector<cObjectPtr> events;
    // An event object lives only while it is delivered: a test reads its fields here.
    std::function<void(void*)> look;
    explicit Heard(tEventEmitterRTIClass& r) : record(&r) {
        record->GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<Heard, &Heard::On>(*this));
    }
    ~Heard() { record->GetEvent().UnregisterEventHandler(this); }
    void On(cObjectPtr p) {
        events.push_back(p);
        if (look)
            look(p.object);
    }
};

class RecordingAnalyticsClient : public cAnalyticsClient {
public:
    RecordingAnalyticsClient() : m_Previous(SetAnalyticsClient(this)) {}
    ~RecordingAnalyticsClient() override { SetAnalyticsClient(m_Previous); }

    void LogEvent(const Qo::PureString& name) override { events.push_back({text(name), false, {}}); }
    void LogEvent(const Qo::PureString& name, const Qo::PureString* keys, const Qo::PureString* values,
                  int count) override {
        RecordedAnalyticsEvent event{text(name), true, {}};
        for (int i = 0; i < count; ++i)
            event.params.emplace_back(text(keys[i]), text(values[i]));
        events.push_back(event);
    }
    static std::string text(const Qo::PureString& s) {
        return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
    }

    std::vector<RecordedAnalyticsEvent> events;

private:
    cAnalyticsClient* m_Previous;
};

// "game_cfg.qop" with "metric_events.cfg" (none when the text is null).
class GameConfigPackage {
public:
    explicit GameConfigPackage(const char* metricEvents)
        : GameConfigPackage(metricEvents ? "metric_events.cfg" : "other.cfg",
                            metricEvents ? metricEvents : "A = 1\n") {}
    // The package with one file of that name and text.
    GameConfigPackage(const char* file, const std::string& text) {
        fs.setNMaxOpenedFiles(8);
        fs.errorHandler = &handler;
        qotest::PackageWriter writer(3);
        writer.add(file, text);
        m_Bytes = writer.build();
        Qo::SimpleMemoryFileSystem::Node& node = fs.files.add();
        node.name = Qo::String("game_cfg.qop");
        node.data = m_Bytes.data();
        node.length = int(m_Bytes.size());
    }

    qotest::PackageManagerScope scope;
    qotest::CountingErrorHandler handler;
    Qo::SimpleMemoryFileSystem fs;

private:
    qotest::Bytes m_Bytes;
};

} // namespace onlinetest
