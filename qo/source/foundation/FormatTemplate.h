#pragma once

// The "%n" template walk shared by the 8-bit and the UCS-2 format engines, so that both read
// templates (which may come from data files) by exactly the same rules.

#include <cstring>

namespace Qo::Private {

inline const char* findPercent(const char* p, const char* end) {
    const void* found = std::memchr(p, '%', size_t(end - p));
    return found ? static_cast<const char*>(found) : end;
}

template <class C> const C* findPercent(const C* p, const C* end) {
    while (p < end && *p != C('%'))
        ++p;
    return p;
}

// Walks the template [p, end): literal(first, count) receives each run of text to copy as it
// stands (a "%" of "%%" or one that starts no form is a run of its own), parameter(number)
// each 1-based parameter reference, in order.
template <class C, class Literal, class Parameter>
void walkFormatTemplate(const C* p, const C* end, Literal&& literal, Parameter&& parameter) {
    int counter = 0; // the last parameter referenced, 1-based
    while (p < end) {
        const C* percent = findPercent(p, end);
        if (percent > p)
            literal(p, int(percent - p));
        if (percent == end)
            return;
        p = percent + 1;
        if (p >= end) {
            literal(percent, 1);
            return;
        }
        const C c = *p;
        if (c == C('%')) {
            ++p;
            literal(percent, 1);
        } else if (c == C('n')) {
            ++p;
            parameter(++counter);
        } else if (c >= C('0') && c <= C('9')) {
            int number = 0;
            while (p < end && *p >= C('0') && *p <= C('9')) {
                if (number < 100000)
                    number = number * 10 + int(*p - C('0'));
                ++p;
            }
            if (p < end && *p == C('%'))
                ++p;
            counter = number;
            parameter(number);
        } else {
            literal(percent, 1);
        }
    }
}

// Prints parameter number (1-based) of count; a reference to one not passed prints nothing.
template <class Out, class P>
void printFormatParameter(Out& out, int number, int count, const P* parameters) {
    if (number >= 1 && number <= count)
        parameters[number - 1].print(out, parameters[number - 1].object);
}

} // namespace Qo::Private
