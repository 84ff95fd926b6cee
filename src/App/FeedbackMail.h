#pragma once

// The pieces of the feedback mail: its body, the text files it attaches and the mailto:
// address the default mail presenter opens (attachments cannot travel through one).

#include "Qo/Array.h"
#include "Qo/String.h"

#include <cstdint>

struct FeedbackMailFacts {
    Qo::String title;
    int version = 0;
    Qo::String deviceType;
    Qo::String osVersion;
    uint64_t deviceId = 0;
    uint64_t userId = 0;
};

// The application number the support desk files feedback under.
constexpr int kFeedbackAppID = 2020;
// Longest body.
constexpr int kFeedbackBodyLimit = 1024;

// The seven "Key:value" lines, each ended by a line feed, the last "AppID:2020".
Qo::String buildFeedbackBody(const FeedbackMailFacts& facts);
// The names of the ".txt" entries of the folder, in the folder's order.
Qo::DynamicArray<Qo::String> listFeedbackAttachments(const Qo::PureString& folder);
// "mailto:" + recipient + "?subject=" + subject + "&body=" + body, each percent-encoded
// (only unreserved characters stay as they are).
Qo::String buildMailtoAddress(const Qo::PureString& recipient, const Qo::PureString& subject,
                              const Qo::PureString& body);
