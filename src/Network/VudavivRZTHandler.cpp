/*
 * Defines the shared handler, whose display flag stays false until Init reads the profile.
 */
#include "Network/VudavivRZTHandler.h"

#include "App/UserProfile.h"

cVudavivRZTHandler gRZTHandler;

void cVudavivRZTHandler::Init() {
    m_Display = (userProfile.flagsSection().GetFlags() & 1u) != 0;
}
