/*
 * Stores one counted copy of each distinct text in a hash table, so that string objects need hold
 * only a pointer to the characters. The node header lies directly before the characters, which is
 * how a bare text pointer leads back to its count and length. Setting a string interns the new
 * text and then drops the old one; a count that falls to zero unlinks and frees the node. The
 * stream readers collect a length-prefixed text in temporary memory and intern it only once it has
 * arrived whole.
 */
#include "Qo/IString.h"

#include "LengthPrefix.h"

#include <cstring>
#include <new>

#include "Qo/Hash.h"
#include "Qo/InputStream.h"
#include "Qo/TypeRegistry.h"

namespace Qo {

// Constant initialization makes the table usable from constructors of static objects in other
// files, whatever order those run in.
constinit IStringRepository istringRepository;

namespace {

// Entered in the exit table (which the engine does not run) to free every interned text.
struct RegisterRepositoryShutdown {
    RegisterRepositoryShutdown() {
        addAtExit(wrapper_shutdown<IStringRepository>, &istringRepository, 10000);
    }
} registerRepositoryShutdown;

} // namespace

IStringRepository::~IStringRepository() {
    // Interned strings held by other static objects may still be dropped after this runs;
    // the table stays while any text is alive.
    MutexLock lock(mutex);
    if (stringCount == 0) {
        delete[] buckets;
        buckets = nullptr;
        bucketCount = 0;
    }
}

const char* IStringRepository::add(const char* text, int length) {
    if (length < 0)
        length = 0;
    int32_t hash = int32_t(djbHash(text, length));
    MutexLock lock(mutex);
    if (!buckets) {
        // The trailing parentheses zero the heads, so a bucket without nodes reads as an empty
        // chain.
        buckets = new Node*[bucketTableSize]();
        bucketCount = bucketTableSize;
    }
    // The mask reaches the whole table only if bucketTableSize is a power of two; it also turns a
    // negative hash into a valid index.
    Node*& head = buckets[hash & (bucketTableSize - 1)];
    for (Node* node = head; node; node = node->link) {
        // Length and stored hash first, bytes last.
        if (node->length == length && node->hash == hash &&
            std::memcmp(reinterpret_cast<char*>(node + 1), text, size_t(length)) == 0) {
            ++node->count;
            return reinterpret_cast<char*>(node + 1);
        }
    }
    // Header and characters share one allocation, with no room for a terminating zero: readers
    // must go by the stored length.
    Node* node = static_cast<Node*>(::operator new(sizeof(Node) + size_t(length)));
    node->link = head;
    node->count = 1;
    node->length = length;
    node->hash = hash;
    if (length > 0)
        std::memcpy(node + 1, text, size_t(length));
    head = node;
    ++stringCount;
    return reinterpret_cast<char*>(node + 1);
}

void IStringRepository::addReference(const char* text) {
    MutexLock lock(mutex);
    ++nodeOf(text)->count;
}

void IStringRepository::drop(const char* text) {
    MutexLock lock(mutex);
    Node* node = nodeOf(text);
    if (--node->count == 0)
        removeLocked(node);
}

// Frees the node only if nobody holds a reference; with a count of 1 or more this does nothing.
void IStringRepository::remove(const char* text) {
    MutexLock lock(mutex);
    Node* node = nodeOf(text);
    if (node->count == 0)
        removeLocked(node);
}

// The caller must already hold the mutex. Walking the addresses of the links lets the first node
// of a chain be unhooked like the others.
void IStringRepository::removeLocked(Node* node) {
    if (buckets) {
        for (Node** link = &buckets[node->hash & (bucketTableSize - 1)]; *link; link = &(*link)->link) {
            if (*link == node) {
                *link = node->link;
                --stringCount;
                break;
            }
        }
    }
    ::operator delete(node);
}

// Frees the nodes whatever their counts, so text pointers obtained earlier are invalid afterwards.
void IStringRepository::shutdown() {
    MutexLock lock(mutex);
    if (!buckets)
        return;
    for (int i = 0; i < bucketTableSize; ++i) {
        Node* node = buckets[i];
        while (node) {
            Node* next = node->link;
            ::operator delete(node);
            node = next;
        }
    }
    delete[] buckets;
    buckets = nullptr;
    bucketCount = 0;
    stringCount = 0;
}

int IStringRepository::getStringCount() {
    MutexLock lock(mutex);
    return stringCount;
}

// Adding before dropping matters when s is this string's own text: the count goes 1, 2, 1, while
// the other order would free the characters before they were read.
void IString::set(const char* s, int length) {
    const char* added = s ? istringRepository.add(s, length) : nullptr;
    if (text)
        istringRepository.drop(text);
    text = added;
}

// Null equals only null; an interned text of length 0 is not equal to it.
bool IString::operator==(const PureString& s) const {
    if (!text || s.isNull())
        return !text && s.isNull();
    int length = IStringRepository::lengthOf(text);
    return length == s.getLength() && std::memcmp(text, s.getText(), size_t(length)) == 0;
}

namespace Private {

void printIString(OutputStream& out, const void* value) {
    const IString& s = *static_cast<const IString*>(value);
    if (s.text)
        fstring(s.getText(), s.getLength()).print(out);
}

} // namespace Private

// ---- stream readers -------------------------------------------------------------------------

namespace {

// A length byte, then the text; with nullMarker the length 255 gives the null string. A
// short read leaves the string null and calls fail() (which reports the failure).
template <class Fail> void read1l(InputStream& in, IString& s, bool nullMarker, Fail&& fail) {
    unsigned char length;
    if (in.read(&length, 1) != 1) {
        s.clear();
        fail();
        return;
    }
    if (nullMarker && length == 255) {
        s.clear();
        return;
    }
    // A length byte is at most 255, so 256 characters hold the longest text.
    char text[256];
    if (in.read(text, length) != length) {
        s.clear();
        fail();
        return;
    }
    s.set(text, length);
}

} // namespace

void InputStream::fread_1l(IString& s) {
    read1l(*this, s, false, [this] { reportFailure(); });
}

void InputStream::fread_1ln(IString& s) {
    read1l(*this, s, true, [this] { reportFailure(); });
}

void InputStream::fread_4ln(IString& s) {
    int length;
    // The string is already cleared and a failure already reported when this returns false, so
    // nothing is left to do here.
    if (!Private::read4lnLength(*this, s, length, [this] { reportFailure(); }))
        return;
    char local[1024];
    // A length of 1024 still fits the local array; 1025 goes to the heap and is released below on
    // both outcomes.
    char* text = length <= int(sizeof(local)) ? local : new char[size_t(length)];
    if (read(text, length) != length) {
        s.clear();
        reportFailure();
    } else {
        s.set(text, length);
    }
    if (text != local)
        delete[] text;
}

} // namespace Qo
