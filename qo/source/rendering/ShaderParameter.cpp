/*
 * Feeds a shader parameter into a running hash, the name's text first if there is one, then its
 * value words in order.
 */
#include "Qo/ShaderParameter.h"

namespace Qo {

void add(JenkinsHasher& hasher, const ShaderParameter& parameter) {
    if (!parameter.name.isNull())
        hasher.add(parameter.name.getText(), parameter.name.getLength());
    for (uint32_t word : parameter.words)
        hasher.add_u32(word);
}

} // namespace Qo
