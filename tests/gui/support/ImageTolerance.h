#pragma once

// The one tolerance of every GUI image check: a pixel matches when each channel is within
// 8 of 255 of the golden's, an image when at most 0.2 % of its pixels do not.

namespace qotest {

constexpr int imageChannelTolerance = 8;
// Per mille of an image's pixels allowed to miss: 2 / 1000 = 0.2 %.
constexpr int imageMismatchPerMille = 2;

// The most pixels of an image of that many that may miss.
constexpr long allowedMismatches(long pixels) {
    return pixels * imageMismatchPerMille / 1000;
}

} // namespace qotest
