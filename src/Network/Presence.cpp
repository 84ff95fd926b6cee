#include "Network/Presence.h"

#include "Network/OnlineSeams.h"

PlatformLib::RCOReference<cVudavivPresenceHandler> cVudavivPresenceHandler::Create() {
    return new cVudavivPresenceHandler;
}

// The applet keeps a plain pointer, so the seam holds the handler for the program's life.
cVudavivPresenceHandler* GameOnlineSeam::createPresenceHandler() {
    m_presence = cVudavivPresenceHandler::Create();
    return m_presence.Get();
}

void GameOnlineSeam::setPresence(cVudavivPresenceHandler& handler, const Qo::PureString& text) {
    handler.SetPresence(text);
}
