#pragma once

// Interned strings: one shared, reference-counted copy of each distinct text lives in the
// global repository, so equal texts share one pointer.

#include <cstdint>

#include "Qo/Format.h"
#include "Qo/String.h"
#include "Qo/Thread.h"

namespace Qo {

class IStringRepository {
public:
    static constexpr int bucketTableSize = 8192;

    // One heap node per text; the text follows the header directly, without a terminator.
    struct Node {
        Node* link;
        int32_t count;
        int32_t length;
        int32_t hash;
    };

    Node** buckets; // created on the first add
    int32_t bucketCount;
    int32_t stringCount;
    Mutex mutex{true}; // interned texts are dropped by destructors of other static objects

    // Constant-initialised: interned strings in other static objects may be made before
    // this translation unit's dynamic initialisation runs.
    constexpr IStringRepository() : buckets(nullptr), bucketCount(0), stringCount(0) {}
    ~IStringRepository();
    IStringRepository(const IStringRepository&) = delete;
    IStringRepository& operator=(const IStringRepository&) = delete;

    // The shared text, with one more reference counted.
    const char* add(const char* text, int length);
    void addReference(const char* text);
    // Releases one reference; the node goes when none is left.
    void drop(const char* text);
    // Unlinks and frees a node whose count reached 0.
    void remove(const char* text);
    // Frees every node and the table, whatever references remain. Meant for the exit table.
    void shutdown();

    int getStringCount();

    static Node* nodeOf(const char* text) {
        return reinterpret_cast<Node*>(const_cast<char*>(text) - sizeof(Node));
    }
    static int lengthOf(const char* text) { return nodeOf(text)->length; }
    static int countOf(const char* text) { return nodeOf(text)->count; }

private:
    void removeLocked(Node* node);
};

extern constinit IStringRepository istringRepository;

// A counted reference to an interned text, one pointer wide. Null is the null string.
class IString {
public:
    const char* text;

    IString() : text(nullptr) {}
    explicit IString(const PureString& s)
        : text(s.isNull() ? nullptr : istringRepository.add(s.getText(), s.getLength())) {}
    IString(const IString& other) : text(other.text) {
        if (text)
            istringRepository.addReference(text);
    }
    IString(IString&& other) noexcept : text(other.text) { other.text = nullptr; }
    ~IString() {
        if (text)
            istringRepository.drop(text);
    }

    // A null pointer makes the string null.
    void set(const char* s, int length);
    void clear() {
        if (text)
            istringRepository.drop(text);
        text = nullptr;
    }
    IString& operator=(const PureString& s) {
        set(s.getText(), s.getLength());
        return *this;
    }
    IString& operator=(const IString& other) {
        // Raise the new count first: assigning a string to itself must not free it.
        if (other.text)
            istringRepository.addReference(other.text);
        if (text)
            istringRepository.drop(text);
        text = other.text;
        return *this;
    }
    IString& operator=(IString&& other) noexcept {
        if (this != &other) {
            if (text)
                istringRepository.drop(text);
            text = other.text;
            other.text = nullptr;
        }
        return *this;
    }

    bool isNull() const { return text == nullptr; }
    const char* getText() const { return text; }
    int getLength() const { return text ? IStringRepository::lengthOf(text) : 0; }
    PureString getPureString() const { return PureString(text, getLength()); }
    operator PureString() const { return getPureString(); }

    // A null string equals only a view with a null pointer.
    bool operator==(const PureString& s) const;
    bool operator!=(const PureString& s) const { return !(*this == s); }
    bool operator==(const char* s) const { return *this == PureString(s); }
    bool operator!=(const char* s) const { return !(*this == PureString(s)); }
    // Interned: equal texts share one pointer.
    bool operator==(const IString& other) const { return text == other.text; }
    bool operator!=(const IString& other) const { return text != other.text; }
};

namespace Private {
void printIString(OutputStream& out, const void* value);
}

// Prints the text; a null string prints nothing.
template <> struct PrintObject<IString> : Private::ValuePrinter<IString, Private::printIString> {};

} // namespace Qo

QO_DECLARE_RELOCATABLE(Qo::IString)
