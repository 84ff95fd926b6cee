#include "ZIvozo/Common/Logic/WeightedChoice.h"

#include <cmath>

#include "Qo/Random.h"

GL_IMPLEMENT_TARGET(WeightedChoice)

void WeightedChoice::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef WeightedChoice W;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "WeightedChoice", &W::Create, false);
    static GLObjectPVPArrayBase p_field;
    static GLInt64PVP p_memoryLength(0);
    static GLObjectPVPArrayBase p_memory;
    desc.AddProperty<&W::Setfield, &W::Getfield>("field", &p_field, GLConstants::propertyFlagSerializable);
    desc.AddProperty<&W::SetmemoryLength, &W::GetmemoryLength>("memoryLength", &p_memoryLength,
                                                               GLConstants::propertyFlagSerializable);
    desc.AddProperty<&W::Setmemory, &W::Getmemory>("memory", &p_memory,
                                                   GLConstants::propertyFlagSerializable);
    desc.AddSlot<&W::SlotHandlersetDifferentRandom>("setDifferentRandom");
    desc.AddSignal("option", "Qo::s64", SignaloptionIndex());
    desc.AddSignal("noOtherOption", "void", SignalnoOtherOptionIndex());
    GLTarget::RegisterTarget(&desc);
}

void WeightedChoice::Setup() {
    // Emptied, storage kept: a draw allocates only while the weight array is larger than
    // ever before.
    m_cumulativeWeights.removeAll();
    m_totalWeight = 0.0f;
    m_availableCount = 0;
    m_firstAvailable = -1;
    const int options = m_field ? int(m_field->size) : 0;
    const int remembered = m_memory ? int(m_memory->size) : 0;
    for (int i = 0; i < options; ++i) {
        bool excluded = false;
        for (int j = 0; j < remembered && !excluded; ++j)
            excluded = m_memory->GetItemAsInt(unsigned(j)) == i;
        float weight = 0.0f;
        if (!excluded) {
            weight = m_field->GetItemAsFloat(unsigned(i));
            // Negative weights (empty items among them) and weights that are not numbers
            // take the option out.
            if (weight >= 0.0f && std::isfinite(weight)) {
                if (m_availableCount++ == 0)
                    m_firstAvailable = i;
            } else {
                weight = 0.0f;
            }
        }
        m_totalWeight += weight;
        m_cumulativeWeights.add(m_totalWeight);
    }
}

int WeightedChoice::GetRandom() {
    // The top 23 bits as the fraction of a number in [0, 1).
    const float u = float(Qo::goodRandom.getU32() >> 9) / 8388608.0f;
    const float r = m_totalWeight * u;
    float previous = 0.0f;
    int firstPositive = -1;
    for (int i = 0; i < m_cumulativeWeights.count; ++i) {
        const float total = m_cumulativeWeights[i];
        // Only an option that raised the total has a positive weight.
        if (total > previous) {
            if (firstPositive < 0)
                firstPositive = i;
            if (total >= r)
                return i;
        }
        previous = total;
    }
    // A total of 0 (or one that overflowed): the first option that can be chosen.
    return firstPositive >= 0 ? firstPositive : m_firstAvailable;
}

void WeightedChoice::OnsetDifferentRandom() {
    Setup();
    if (m_availableCount == 0) {
        const long long zero = 0;
        EmitSignal(SignalnoOtherOptionIndex(), &zero);
        return;
    }
    const int choice = GetRandom();
    if (m_memory) {
        m_memory->OnshiftUp();
        m_memory->SetItemAsInt(0, choice);
        if (m_memoryLength >= 0 && m_memoryLength < (long long)m_memory->size)
            m_memory->OndeleteItem(m_memoryLength);
    }
    const long long option = choice;
    EmitSignal(SignaloptionIndex(), &option);
}
