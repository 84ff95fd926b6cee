// Running trees: a recursive walk whose depth the compiler bounds for one tree and the VM's
// evaluation budget bounds for the runs nested in one outermost call. A runtime error sets
// vm->errorText and unwinds to the call that started the run.

#include "ScriptVM/ScriptMessages.h"
#include "ScriptVM/VMInternal.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace ScriptVM {

namespace {

// The tree walk (eval) recurses once per level of a script's tree, and the depth budget is
// counted in its frames: what it calls for one kind of node stays out of its frame, so that an
// optimised build (which would inline them, each with its own locals) keeps the frame small.
#define NOT_IN_WALK [[gnu::noinline]]

// Only these two types take part in arithmetic and numeric comparison. A bool is not a number
// here, so `true - 1` ends in failOperands.
bool isNumber(const Value& v) {
    return v.type() == Type::Integer || v.type() == Type::Float;
}

// Mixed integer and float operations work on 32-bit floats.
float toFloat(const Value& v) {
    // The cast rounds integers beyond 2^24: 16777217 becomes 16777216.0, so a mixed operation can
    // lose the low digits of a large integer.
    return v.type() == Type::Integer ? float(v.getInteger()) : v.getFloat();
}

// Decides `if`, `!`, `&&`, `||` and the conditional. Null, false and zero are false, negative zero
// included. NaN is true because it differs from zero, and a string, table, class, instance or
// function is true whatever it holds.
bool truthy(const Value& v) {
    switch (v.type()) {
    case Type::Null:
        return false;
    case Type::Bool:
        return v.getBool();
    case Type::Integer:
        return v.getInteger() != 0;
    case Type::Float:
        return v.getFloat() != 0.0f;
    default:
        return true;
    }
}

// Numbers are handled before the type check, so integer 1 equals float 1.0; after it, differing
// types are unequal. Two integers compare exactly, but a mixed pair compares as floats, which
// makes 16777217 equal to 16777216.0. Strings compare by content, other objects by identity.
bool equal(const Value& a, const Value& b) {
    if (isNumber(a) && isNumber(b)) {
        if (a.type() == Type::Integer && b.type() == Type::Integer)
            return a.getInteger() == b.getInteger();
        return toFloat(a) == toFloat(b);
    }
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Type::Null:
        return true;
    case Type::Bool:
        return a.getBool() == b.getBool();
    case Type::String:
        return sameString(a, asString(b)->text, asString(b)->length);
    default:
        return a.object() == b.object();
    }
}

// Clears each cell as it is popped, so that cells above top hold no value and keep no object
// alive. Does nothing when the stack is already at or below the given height.
void cutStack(SQVM* vm, int top) {
    while (vm->top > top)
        vm->stack[--vm->top].clear();
}

// The table whose slots a member read searches: a table's or class's own, an instance's
// class's.
TableObject* slotsOf(const Value& v) {
    switch (v.type()) {
    case Type::Table:
    case Type::Class:
        return static_cast<TableObject*>(v.object());
    case Type::Instance:
        return static_cast<TableObject*>(static_cast<InstanceObject*>(v.object())->klass.object());
    // The null answer also tells readMember that a value has no members at all, which it reports
    // differently from a missing name.
    default:
        return nullptr;
    }
}

// Leaves out untouched when it returns false, so a caller can try the next place with the same
// variable. An instance has no slots of its own: what is found for it belongs to its class.
bool readSlot(const Value& object, const Value& name, Value& out) {
    TableObject* table = slotsOf(object);
    if (!table)
        return false;
    const Slot* slot = findSlot(table, asString(name)->text, asString(name)->length);
    if (!slot)
        return false;
    out = slot->value;
    return true;
}

// One level of the walk, held while it runs.
class Level {
public:
    // Counts the level before allowed() is asked, so the destructor must also run for a level that
    // is refused. As a local object it does so on every return path, which keeps the depth
    // balanced after an error.
    explicit Level(SQVM* vm) : m_vm(vm) { ++m_vm->evaluationDepth; }
    ~Level() { --m_vm->evaluationDepth; }
    // A copy would lower the depth a second time.
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    bool allowed() const { return m_vm->evaluationDepth <= Limits::EvaluationDepth; }

private:
    SQVM* m_vm;
};

// Runs one program for one call. Statements go through exec and expressions through eval. A call
// inside an expression goes out through invoke, which makes a new Evaluator for a script closure,
// so nested runs share only what is in the VM: its stack, depth and step count.
class Evaluator {
public:
    Evaluator(SQVM* vm, const Program* program, int locals, const Value& self)
        : m_vm(vm), m_program(program), m_locals(locals), m_self(self) {}

    // Return has to pass up through the enclosing blocks and ifs without running their remaining
    // statements, just as Failed does. With Failed the error text is already set.
    enum class Flow { Normal, Return, Failed };

    // Runs one statement. result is written only by a Return statement; the other kinds hand it
    // down untouched, so runProgram's null remains when a program ends without one.
    Flow exec(int index, Value& result) {
        const Node& n = m_program->nodes[index];
        const Level level(m_vm);
        if (!level.allowed()) {
            fail(n.line, Messages::EvaluationTooDeep);
            return Flow::Failed;
        }
        if (!step(n.line))
            return Flow::Failed;
        switch (n.op) {
        case Op::Block:
            // The children are a run of n.c entries in lists starting at n.b: with b = 4 and c =
            // 3, entries 4, 5 and 6 run in that order. Anything but Normal stops the block at
            // once.
            for (int i = 0; i < n.c; ++i) {
                const Flow f = exec(m_program->lists[n.b + i], result);
                if (f != Flow::Normal)
                    return f;
            }
            return Flow::Normal;
        case Op::If: {
            Value condition;
            if (!eval(n.a, condition))
                return Flow::Failed;
            if (truthy(condition))
                return exec(n.b, result);
            // A negative index marks a missing else branch.
            return n.c >= 0 ? exec(n.c, result) : Flow::Normal;
        }
        case Op::Return:
            if (n.a < 0)
                result.clear();
            else if (!eval(n.a, result))
                return Flow::Failed;
            return Flow::Return;
        case Op::Declare:
        case Op::AssignLocal: {
            Value v;
            // A declaration without an initialiser has a negative n.b and stores null. This also
            // resets the local each time the declaration runs.
            if (n.b >= 0 && !eval(n.b, v))
                return Flow::Failed;
            // Stored only after the right side has been evaluated, so an assignment that reads its
            // own local sees the old value, and a failed one leaves it unchanged.
            m_vm->stack[m_locals + n.a] = static_cast<Value&&>(v);
            return Flow::Normal;
        }
        case Op::AssignMember: {
            Value object, v;
            // The object is evaluated before the value, and the write comes last. Scripts can
            // observe this order when either side calls a function.
            if (!eval(n.a, object) || !eval(n.c, v) || !writeMember(n, object, v))
                return Flow::Failed;
            return Flow::Normal;
        }
        case Op::Expr: {
            Value v;
            return eval(n.a, v) ? Flow::Normal : Flow::Failed;
        }
        default:
            return Flow::Normal;
        }
    }

private:
    // Counts statements and expression nodes against one budget. A limit of 100 lets exactly 100
    // steps through and fails on the next; the count carries on through nested runs until call()
    // starts a new outermost one.
    bool step(int line) {
        if (++m_vm->steps <= m_vm->stepLimit)
            return true;
        return fail(line, Messages::StepLimit);
    }

    // Returns false every time, so that bool methods can report and leave in one statement. exec
    // has to turn that into Flow::Failed itself.
    NOT_IN_WALK bool fail(int line, const char* message, const char* name = "", int nameLength = -1) {
        setError(m_vm, m_program->source.getText(), line, message, name, nameLength);
        return false;
    }
    NOT_IN_WALK bool failName(int line, const char* message, const Value& name) {
        return fail(line, message, asString(name)->text, asString(name)->length);
    }
    // The message text is cut at 63 characters if the type names and operator do not fit the
    // buffer.
    NOT_IN_WALK bool failOperands(int line, const char* op, const Value& a, const Value& b) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %s %s", typeName(a.type()), op, typeName(b.type()));
        return fail(line, Messages::BadOperands, text);
    }

    // One level of the walk: the node's work is done by a function of its kind, so that the
    // frame that recurses holds no values of its own.
    bool eval(int index, Value& out) {
        // The checks come before any work on the node, depth first. A node refused for depth
        // therefore takes no step from the budget.
        const Node& n = m_program->nodes[index];
        const Level level(m_vm);
        if (!level.allowed())
            return fail(n.line, Messages::EvaluationTooDeep);
        if (!step(n.line))
            return false;
        switch (n.op) {
        case Op::Null:
        case Op::True:
        case Op::False:
        case Op::Int:
        case Op::Float:
        case Op::Str:
        case Op::This:
        case Op::Local:
            return leaf(n, out);
        case Op::Name:
            return lookupName(n, out, nullptr);
        case Op::Member:
            return member(n, out);
        case Op::Call:
            return callNode(n, out);
        case Op::Not:
        case Op::Neg:
            return unary(n, out);
        case Op::And:
        case Op::Or:
        case Op::Cond:
            return choice(n, out);
        // An operation with no case above ends in binary, and from there in compare, so a new kind
        // of node needs its own case here.
        default:
            return binary(n, out);
        }
    }

    NOT_IN_WALK bool leaf(const Node& n, Value& out) {
        switch (n.op) {
        case Op::True:
        case Op::False:
            out = Value::boolean(n.op == Op::True);
            return true;
        case Op::Int:
            out = Value::integer(n.integer);
            return true;
        case Op::Float:
            out = Value::number(n.number);
            return true;
        case Op::Str:
            // Hands out the program's own constant, so evaluating a literal does not build a new
            // string each time.
            out = m_program->constants[n.a];
            return true;
        case Op::This:
            out = m_self;
            return true;
        case Op::Local:
            // n.a counts from the run's first local, not from the bottom of the stack or from
            // `this`.
            out = m_vm->stack[m_locals + n.a];
            return true;
        default:
            out.clear();
            return true;
        }
    }

    NOT_IN_WALK bool member(const Node& n, Value& out) {
        Value object;
        return eval(n.a, object) && readMember(n, object, out);
    }

    NOT_IN_WALK bool unary(const Node& n, Value& out) {
        Value v;
        if (!eval(n.a, v))
            return false;
        if (n.op == Op::Not) {
            out = Value::boolean(!truthy(v));
            return true;
        }
        // Negating as unsigned avoids signed overflow, which is undefined. 5 gives -5, and the
        // smallest integer, which has no positive counterpart, wraps to itself.
        if (v.type() == Type::Integer)
            out = Value::integer(int64_t(0 - uint64_t(v.getInteger())));
        else if (v.type() == Type::Float)
            out = Value::number(-v.getFloat());
        else
            return fail(n.line, Messages::BadOperands, typeName(v.type()));
        return true;
    }

    // For `&&` the right side runs when the left is true, for `||` when it is false: both are the
    // case truthy(v) == (op is And). The right value then replaces the left in v, so v holds the
    // deciding side at the end.
    NOT_IN_WALK bool choice(const Node& n, Value& out) {
        Value v;
        if (!eval(n.a, v))
            return false;
        // Only the chosen branch is evaluated, and its value is passed on as it is, not turned
        // into a bool.
        if (n.op == Op::Cond)
            return eval(truthy(v) ? n.b : n.c, out);
        // the right side runs only when the left does not decide
        if (truthy(v) == (n.op == Op::And) && !eval(n.b, v))
            return false;
        // `&&` and `||` answer a bool and not an operand: `3 && 5` gives true, not 5.
        out = Value::boolean(truthy(v));
        return true;
    }

    // Both operands are evaluated, left first, before the operator is looked at. An operand's own
    // error is therefore reported ahead of a type mismatch. Integer subtraction goes through
    // unsigned so that overflow wraps around.
    NOT_IN_WALK bool binary(const Node& n, Value& out) {
        Value a, b;
        if (!eval(n.a, a) || !eval(n.b, b))
            return false;
        switch (n.op) {
        case Op::Add:
            return add(n.line, a, b, out);
        case Op::Sub:
            if (a.type() == Type::Integer && b.type() == Type::Integer)
                out = Value::integer(int64_t(uint64_t(a.getInteger()) - uint64_t(b.getInteger())));
            else if (isNumber(a) && isNumber(b))
                out = Value::number(toFloat(a) - toFloat(b));
            else
                return failOperands(n.line, "-", a, b);
            return true;
        case Op::Eq:
        case Op::Ne:
            // For Ne the right-hand test is false, so the result is the opposite of equal(). NaN
            // equals nothing, which makes `!=` true even for NaN against itself.
            out = Value::boolean(equal(a, b) == (n.op == Op::Eq));
            return true;
        default:
            return compare(n, a, b, out);
        }
    }

    // Two integers add with wraparound, other number pairs add as floats, and a string on either
    // side makes it a concatenation. In that case the other side may be a string, number, bool or
    // null; anything else fails with BadAppend.
    NOT_IN_WALK bool add(int line, const Value& a, const Value& b, Value& out) {
        if (a.type() == Type::Integer && b.type() == Type::Integer) {
            out = Value::integer(int64_t(uint64_t(a.getInteger()) + uint64_t(b.getInteger())));
            return true;
        }
        if (isNumber(a) && isNumber(b)) {
            out = Value::number(toFloat(a) + toFloat(b));
            return true;
        }
        if (a.type() != Type::String && b.type() != Type::String)
            return failOperands(line, "+", a, b);
        // 32 bytes are enough: the longest 64-bit integer takes 20 characters plus the terminator,
        // and `%g` prints six significant digits, so 1234567.0 appears as 1.23457e+06.
        char buffers[2][32];
        const char* texts[2];
        int lengths[2];
        const Value* sides[2] = {&a, &b};
        for (int i = 0; i < 2; ++i) {
            const Value& v = *sides[i];
            texts[i] = buffers[i];
            switch (v.type()) {
            case Type::String:
                texts[i] = asString(v)->text;
                lengths[i] = asString(v)->length;
                break;
            case Type::Integer:
                lengths[i] = std::snprintf(buffers[i], sizeof buffers[i], "%" PRId64, v.getInteger());
                break;
            case Type::Float:
                lengths[i] = std::snprintf(buffers[i], sizeof buffers[i], "%g", double(v.getFloat()));
                break;
            case Type::Bool:
                texts[i] = v.getBool() ? "true" : "false";
                lengths[i] = int(std::strlen(texts[i]));
                break;
            case Type::Null:
                texts[i] = "null";
                lengths[i] = 4;
                break;
            default:
                return fail(line, Messages::BadAppend, typeName(v.type()));
            }
        }
        // Checked before anything is allocated. A result of exactly ConcatBytes is still accepted.
        if (lengths[0] + lengths[1] > Limits::ConcatBytes)
            return fail(line, Messages::StringTooLong);
        // The string is created at its final length without text, and the two copies below fill
        // it, the right one starting where the left ends. adopt then takes over the new object
        // instead of adding a holder.
        StringObject* s = newString(m_vm, nullptr, lengths[0] + lengths[1]);
        std::memcpy(s->text, texts[0], size_t(lengths[0]));
        std::memcpy(s->text + lengths[0], texts[1], size_t(lengths[1]));
        out = Value::adopt(s);
        return true;
    }

    NOT_IN_WALK bool compare(const Node& n, const Value& a, const Value& b, Value& out) {
        int order; // -1, 0, 1; 2 unordered (NaN)
        if (a.type() == Type::Integer && b.type() == Type::Integer) {
            order = a.getInteger() < b.getInteger() ? -1 : a.getInteger() > b.getInteger() ? 1 : 0;
        } else if (isNumber(a) && isNumber(b)) {
            const float x = toFloat(a), y = toFloat(b);
            order = x < y ? -1 : x > y ? 1 : x == y ? 0 : 2;
        } else if (a.type() == Type::String && b.type() == Type::String) {
            const StringObject* x = asString(a);
            const StringObject* y = asString(b);
            const int common = x->length < y->length ? x->length : y->length;
            // Bytes are compared as unsigned values over the shorter length, and a tie is settled
            // by length. For \"ab\" and \"abc\" the common two bytes match, so the shorter one
            // sorts first.
            const int c = common > 0 ? std::memcmp(x->text, y->text, size_t(common)) : 0;
            order = c != 0 ? (c < 0 ? -1 : 1) : x->length < y->length ? -1 : x->length > y->length ? 1 : 0;
        } else {
            const char* op = n.op == Op::Lt ? "<" : n.op == Op::Gt ? ">" : n.op == Op::Le ? "<=" : ">=";
            return failOperands(n.line, op, a, b);
        }
        bool r = false;
        // NaN makes all four comparisons false. Without this test the marker 2 would count as
        // positive and make `>` and `>=` true.
        if (order != 2) {
            switch (n.op) {
            case Op::Lt:
                r = order < 0;
                break;
            case Op::Gt:
                r = order > 0;
                break;
            case Op::Le:
                r = order <= 0;
                break;
            default:
                r = order >= 0;
                break;
            }
        }
        out = Value::boolean(r);
        return true;
    }

    // Calls an instance's `_get`: Ok with the value, NativeFailed when it answers -1 or
    // there is none, Error when the call itself fails.
    Outcome callGet(const Node& n, const Value& instance, const Value& name, Value& out) {
        static const char get[] = "_get";
        Value function;
        const Slot* slot = findSlot(slotsOf(instance), get, 4);
        if (!slot)
            return Outcome::NativeFailed;
        // Kept in a local because the call may replace the slot it came from, and invoke needs the
        // callee until the end.
        function = slot->value;
        // Room for the two pushes below, which do no check of their own. The callee gets the
        // instance as `this` and the name as its argument; since a script closure or a class
        // accepts `this` alone, only a native can answer here.
        if (!evaluationRoom(m_vm, 2)) {
            fail(n.line, Messages::StackOverflow);
            return Outcome::Error;
        }
        const int base = m_vm->top;
        m_vm->stack[m_vm->top++] = instance;
        m_vm->stack[m_vm->top++] = name;
        return invoke(m_vm, function, base, m_program->source.getText(), n.line, out);
    }

    // A bare name: `this` (slots, then an instance's `_get`), then the root table. self
    // receives where it was found.
    NOT_IN_WALK bool lookupName(const Node& n, Value& out, Value* self) {
        const Value& name = m_program->constants[n.a];
        if (readSlot(m_self, name, out)) {
            if (self)
                *self = m_self;
            return true;
        }
        // Asked before the root table, so an instance's `_get` can hide a root slot of the same
        // name. When it declines, the search goes on and any text the native raised is not what
        // the script's error shows.
        if (m_self.type() == Type::Instance) {
            const Outcome o = callGet(n, m_self, name, out);
            if (o == Outcome::Error)
                return false;
            if (o == Outcome::Ok) {
                if (self)
                    *self = m_self;
                return true;
            }
        }
        if (readSlot(m_vm->root, name, out)) {
            if (self)
                *self = m_vm->root;
            return true;
        }
        return failName(n.line, Messages::NoSuchName, name);
    }

    NOT_IN_WALK bool readMember(const Node& n, const Value& object, Value& out) {
        const Value& name = m_program->constants[n.b];
        // Tested first so that `5.x` is reported as a value without members, not as an unknown
        // name.
        if (!slotsOf(object))
            return fail(n.line, Messages::NoMembers, typeName(object.type()));
        if (readSlot(object, name, out))
            return true;
        if (object.type() == Type::Instance) {
            const Outcome o = callGet(n, object, name, out);
            if (o == Outcome::Ok)
                return true;
            if (o == Outcome::Error)
                return false;
        }
        return failName(n.line, Messages::NoSuchName, name);
    }

    // An assignment never creates or changes a slot directly: it is a call of the class's `_set`
    // with the instance, the name and the value. Tables and classes are refused, and so is an
    // instance whose class has no `_set`.
    bool writeMember(const Node& n, const Value& object, const Value& v) {
        const Value& name = m_program->constants[n.b];
        if (object.type() != Type::Instance)
            return fail(n.line, Messages::AssignNeedsInstance, typeName(object.type()));
        const Slot* slot = findSlot(slotsOf(object), "_set", 4);
        if (!slot)
            return failName(n.line, Messages::SetFailed, name);
        // Copied for the same reason as in callGet: `_set` may change the class's slots while it
        // runs.
        const Value function = slot->value;
        if (!evaluationRoom(m_vm, 3))
            return fail(n.line, Messages::StackOverflow);
        const int base = m_vm->top;
        m_vm->stack[m_vm->top++] = object;
        m_vm->stack[m_vm->top++] = name;
        m_vm->stack[m_vm->top++] = v;
        Value ignored;
        const Outcome o = invoke(m_vm, function, base, m_program->source.getText(), n.line, ignored);
        // A native that refuses the write is reported under the member's name, replacing the text
        // it raised. After Error the message is already set and is kept.
        if (o == Outcome::NativeFailed)
            return failName(n.line, Messages::SetFailed, name);
        return o == Outcome::Ok;
    }

    NOT_IN_WALK bool callNode(const Node& n, Value& out) {
        // The form of the callee decides `this`. In `a.f()` it is a, for a bare name it is the
        // place where the name was found (this or the root table), and for any other expression it
        // is the running program's own `this`.
        const Node& callee = m_program->nodes[n.a];
        Value function, self;
        if (callee.op == Op::Name) {
            if (!step(callee.line) || !lookupName(callee, function, &self))
                return false;
        } else if (callee.op == Op::Member) {
            if (!step(callee.line) || !eval(callee.a, self) || !readMember(callee, self, function))
                return false;
        } else {
            if (!eval(n.a, function))
                return false;
            self = m_self;
        }
        // Reserves `this` and all arguments at once, because the pushes below are unchecked. A
        // nested call in an argument uses cells further up but cuts back to its own base, so the
        // reserved ones are free again when needed.
        if (!evaluationRoom(m_vm, 1 + n.c))
            return fail(n.line, Messages::StackOverflow);
        const int base = m_vm->top;
        m_vm->stack[m_vm->top++] = self;
        for (int i = 0; i < n.c; ++i) {
            // Evaluated outside the stack and pushed only when done, so the arguments end up next
            // to each other in order, above `this`.
            Value argument;
            if (!eval(m_program->lists[n.b + i], argument)) {
                // From the first push on, a failure has to remove what was pushed. Once invoke is
                // reached, it does the cutting on every outcome.
                cutStack(m_vm, base);
                return false;
            }
            m_vm->stack[m_vm->top++] = static_cast<Value&&>(argument);
        }
        return invoke(m_vm, function, base, m_program->source.getText(), n.line, out) == Outcome::Ok;
    }

    SQVM* m_vm;
    const Program* m_program;
    // Absolute stack index of the run's first local.
    int m_locals;
    Value m_self;
};

// A KindSet has one bit per Type, at the position of the type's numeric value.
bool accepts(KindSet kinds, Type type) {
    return (kinds >> unsigned(type)) & 1u;
}

// Runs a native on the cells from base to top, `this` being the first. Leaves the stack as the
// native left it; invoke cuts it. Only this function produces NativeFailed, which `_get` and
// `_set` callers treat differently from Error.
Outcome callNative(SQVM* vm, NativeClosureObject* native, int base, const char* source, int line,
                   Value& result) {
    const int argc = vm->top - base;
    if (native->checked) {
        // `this` counts as a parameter, so a native with two script arguments needs three entries.
        if (argc != native->parameters.count) {
            setError(vm, source, line, Messages::WrongArgumentCount);
            return Outcome::Error;
        }
        for (int i = 0; i < argc; ++i) {
            if (!accepts(native->parameters[i], vm->stack[base + i].type())) {
                char which[48];
                std::snprintf(which, sizeof which, "parameter %d, %s", i + 1,
                              typeName(vm->stack[base + i].type()));
                setError(vm, source, line, Messages::BadArgument, which);
                return Outcome::Error;
            }
        }
    }
    // Pushed after the argument check, so it is not counted as an argument. With `this` and one
    // argument, the native finds it at index 3 or, on entry, at -1.
    if (native->hasFree) {
        if (!evaluationRoom(vm, 1)) {
            setError(vm, source, line, Messages::StackOverflow);
            return Outcome::Error;
        }
        vm->stack[vm->top++] = native->free;
    }
    // Frame indexes count from frameBase, so index 1 is `this` during the native. The old base is
    // put back before the outcome is handled, since natives can nest through call().
    const int savedBase = vm->frameBase;
    vm->frameBase = base;
    // Drops a text left by an earlier native that raised an error but then did not return a
    // negative number.
    vm->hasRaised = false;
    const int r = native->function(vm);
    vm->frameBase = savedBase;
    if (r < 0) {
        // the native's own text, never read as a template
        setError(vm, source, line, "%s", vm->hasRaised ? vm->raised.getText() : Messages::NativeFailed,
                 vm->hasRaised ? vm->raised.getLength() : -1);
        vm->hasRaised = false;
        return Outcome::NativeFailed;
    }
    // Any positive return yields one value, the top of the stack. It is read now because invoke
    // clears the frame next. A native that emptied its frame gives null.
    if (r > 0 && vm->top > base)
        result = vm->stack[vm->top - 1];
    else
        result.clear();
    return Outcome::Ok;
}

} // namespace

// The caller must have checked that localCount cells are free. With `this` at base 10 and no other
// argument, the locals start at 11. They are left on the stack for invoke to cut.
Outcome runProgram(SQVM* vm, const Program* program, int base, Value& result) {
    const int locals = vm->top;
    for (int i = 0; i < program->localCount; ++i)
        vm->stack[vm->top++].clear();
    Evaluator evaluator(vm, program, locals, vm->stack[base]);
    result.clear();
    return evaluator.exec(program->root, result) == Evaluator::Flow::Failed ? Outcome::Error : Outcome::Ok;
}

// The single way into a callable value, from scripts and from the host. Cells from base up are
// `this` and the arguments, and they are gone afterwards whatever the outcome. callee must not
// refer to a cell or slot that the run could overwrite; callers here pass a local copy.
Outcome invoke(SQVM* vm, const Value& callee, int base, const char* callerSource, int line, Value& result) {
    Outcome outcome = Outcome::Error;
    const int argc = vm->top - base;
    if (vm->callDepth >= Limits::NestedCalls) {
        setError(vm, callerSource, line, Messages::CallsTooDeep);
    } else {
        // Paired with the decrement after the switch, so no case may return early.
        ++vm->callDepth;
        switch (callee.type()) {
        case Type::Closure: {
            const Program* program = static_cast<ClosureObject*>(callee.object())->program;
            if (argc != 1)
                setError(vm, callerSource, line, Messages::WrongArgumentCount);
            else if (!evaluationRoom(vm, program->localCount))
                setError(vm, callerSource, line, Messages::StackOverflow);
            else
                outcome = runProgram(vm, program, base, result);
            break;
        }
        case Type::Class:
            if (argc != 1) {
                setError(vm, callerSource, line, Messages::ClassArguments);
            } else {
                // Calling a class only makes an instance; no constructor is run, which is why
                // arguments are refused.
                result = Value::adopt(newInstanceObject(vm, callee));
                outcome = Outcome::Ok;
            }
            break;
        case Type::NativeClosure:
            outcome = callNative(vm, static_cast<NativeClosureObject*>(callee.object()), base, callerSource,
                                 line, result);
            break;
        default:
            setError(vm, callerSource, line, Messages::NotCallable, typeName(callee.type()));
            break;
        }
        --vm->callDepth;
    }
    // Also reached when the depth limit refuses the call, so the arguments are removed in that
    // case too.
    cutStack(vm, base);
    return outcome;
}

} // namespace ScriptVM
