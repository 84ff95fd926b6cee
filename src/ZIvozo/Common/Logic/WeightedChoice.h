#pragma once

// Draws one option at random, with chances proportional to the weights in the "field"
// array, leaving out every option that the "memory" array holds, and fires its number on
// "option"; the choice is then remembered (the memory is shifted up, the choice written at
// position 0 and position "memoryLength" emptied). With no option available, or no weight
// array, it fires "noOtherOption" and changes nothing. Draws come from the process-wide
// generator, so seeding it replays them.

#include "Qo/Array.h"
#include "ZIvozo/Common/Logic/Array.h"

class WeightedChoice : public GLTarget {
    GL_DECLARE_TARGET(WeightedChoice)
public:
    GL_SIGNAL_INDEX(option)
    GL_SIGNAL_INDEX(noOtherOption)

    void Setfield(ArrayBase* const& field) { m_field = field; }
    ArrayBase* const* Getfield() const { return &m_field; }
    void SetmemoryLength(const long long& length) { m_memoryLength = length; }
    const long long* GetmemoryLength() const { return &m_memoryLength; }
    void Setmemory(ArrayBase* const& memory) { m_memory = memory; }
    ArrayBase* const* Getmemory() const { return &m_memory; }

    void SlotHandlersetDifferentRandom() { OnsetDifferentRandom(); }
    void OnsetDifferentRandom();

    // The running totals of the last build (weights of unavailable options count 0).
    const Qo::DynamicArray<float>& GetCumulativeWeights() const { return m_cumulativeWeights; }
    float GetTotalWeight() const { return m_totalWeight; }
    int GetAvailableCount() const { return m_availableCount; }

protected:
    // Builds the running totals; an option is available unless remembered, negative or not
    // finite (and then weighs 0).
    void Setup();
    // The first option of positive weight whose running total reaches the drawn share of
    // the total; with a total of 0, the first available option.
    int GetRandom();

    ArrayBase* m_field = nullptr;
    long long m_memoryLength = 0;
    ArrayBase* m_memory = nullptr;
    Qo::DynamicArray<float> m_cumulativeWeights;
    float m_totalWeight = 0.0f;
    int m_availableCount = 0;
    int m_firstAvailable = -1;
};
