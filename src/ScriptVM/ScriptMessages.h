#pragma once

// The texts of the script VM's compile and runtime errors. An error reads
// "source:line: message"; a message with "%s" names the token, name or kind concerned.

namespace ScriptVM::Messages {

// compiling
inline constexpr char SourceTooLong[] = "the script is too long";
inline constexpr char TooDeep[] = "the script is nested too deeply";
inline constexpr char TooManyLocals[] = "too many locals";
inline constexpr char BadCharacter[] = "invalid character";
inline constexpr char OpenString[] = "unfinished string";
inline constexpr char LineEndInString[] = "line end in a string";
inline constexpr char BadEscape[] = "invalid escape sequence";
inline constexpr char OpenComment[] = "unfinished comment";
inline constexpr char BadNumber[] = "malformed number";
inline constexpr char IntegerRange[] = "integer out of range";
inline constexpr char FloatRange[] = "float out of range";
inline constexpr char NotSupported[] = "'%s' is not supported";
inline constexpr char SyntaxError[] = "syntax error at '%s'";
inline constexpr char EndOfStatement[] = "end of statement expected at '%s'";
inline constexpr char AssignNonLocal[] = "'%s' is not a local";
inline constexpr char BadAssignment[] = "invalid assignment target";
inline constexpr char Redeclared[] = "local '%s' is already declared";

// Keywords of what the language leaves out (loops, functions, classes, switch, exceptions,
// generators): using one is a compile error of its own.
inline constexpr const char* UnsupportedKeywords[] = {
    "while",       "do",     "for",  "foreach", "break", "continue", "function", "class", "extends",
    "constructor", "switch", "case", "default", "try",   "catch",    "throw",    "yield", "resume",
};

// running
inline constexpr char NoSuchName[] = "the index '%s' does not exist";
inline constexpr char NoMembers[] = "%s values have no members";
inline constexpr char AssignNeedsInstance[] = "members can be assigned on instances only, not on %s values";
inline constexpr char SetFailed[] = "the member '%s' cannot be set";
inline constexpr char NotCallable[] = "%s values cannot be called";
inline constexpr char WrongArgumentCount[] = "wrong number of arguments";
inline constexpr char BadArgument[] = "an argument has an invalid type (%s)";
inline constexpr char ClassArguments[] = "a class is called without arguments";
inline constexpr char NativeFailed[] = "the native function failed";
inline constexpr char BadOperands[] = "invalid operands (%s)";
inline constexpr char BadAppend[] = "%s values cannot be appended to a string";
inline constexpr char StringTooLong[] = "the string is too long";
inline constexpr char StackOverflow[] = "stack overflow";
inline constexpr char CallsTooDeep[] = "too many nested calls";
inline constexpr char EvaluationTooDeep[] = "the running scripts are nested too deeply";
inline constexpr char StepLimit[] = "the step limit is reached";

} // namespace ScriptVM::Messages
