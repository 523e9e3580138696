// script_compiler (library), base layer: the message ids, named once. Every
// layer reports through these names; the message table (base/messages.cpp)
// and the message modules (data/script_compiler.*) give their texts, the
// English one quoted beside each name. Includes nothing.
#pragma once

namespace pvrc::msg {

// The ranges of the kinds (the host prints them as warning, fatal error).
inline constexpr int kFirstWarning = 7501;
inline constexpr int kLastWarning = 7512;
inline constexpr int kFirstFatal = 8501;
inline constexpr int kLastFatal = 8521;

// Warnings (7501 to 7512).
inline constexpr int kMacroRedefined = 7501;  // "macro redefined"
inline constexpr int kUnusedFunction = 7503;  // "function defined but never called"
// no operation raises it; warning level 1 lets it through
inline constexpr int kLevelOneWarning = 7504;
inline constexpr int kMissingReturnValue = 7506;  // "function should return a value"
// "'BYREF' assumed for a string argument of a DLL function call (performance warning)"
inline constexpr int kByrefAssumed = 7507;
// "calling convention ignored for a script function"
inline constexpr int kCallingConventionIgnored = 7508;
// "'cdecl' assumed for a DLL function taking a variable argument list"
inline constexpr int kCdeclAssumed = 7509;
inline constexpr int kUserWarning = 7510;  // "#warning"
// "literal string passed BYREF; change the prototype to use BYVAL"
inline constexpr int kLiteralPassedByref = 7511;
inline constexpr int kFlaggedFunction = 7512;  // the text comes from the flagged-function ini

// Errors of the preprocessor, lexer and compiler (8001 to 8132).
inline constexpr int kSecondProgram = 8001;         // "more than one main program defined"
inline constexpr int kFunctionNameExpected = 8002;  // "function name expected"
inline constexpr int kNoPrototype = 8003;           // "function has no prototype"
inline constexpr int kAlreadyDeclared = 8004;       // "identifier already declared"
// "function already declared as a DLL function"
inline constexpr int kDeclaredAsDllFunction = 8005;
inline constexpr int kParenAfterFunctionName = 8006;  // "'(' missing after the function name"
inline constexpr int kCommaExpected = 8007;           // "comma expected"
inline constexpr int kIdentifierExpected = 8008;      // "identifier expected"
inline constexpr int kTooManyParameters = 8009;       // "too many parameters"
inline constexpr int kClosingParenMissing = 8010;     // "closing parenthesis missing"
inline constexpr int kBeginMissing = 8011;       // "'begin' missing at the start of the function"
inline constexpr int kSemicolonExpected = 8012;  // "semicolon expected"
inline constexpr int kUnexpectedEnd = 8013;      // "unexpected end of the source file"
inline constexpr int kAlreadyDefined = 8014;     // "identifier already defined"
inline constexpr int kMemberAlreadyDefined = 8015;  // "member name already defined"
inline constexpr int kUndefinedLabel = 8016;        // "undefined label: "
inline constexpr int kTypedefNameExpected = 8017;   // "typedef (struct) name expected"
// "typedef object not allowed in this context"
inline constexpr int kTypedefObjectNotAllowed = 8018;
inline constexpr int kTypeExpected = 8019;              // "type declaration expected"
inline constexpr int kParameterListExpected = 8020;     // "parameter list expected"
inline constexpr int kBeginMissingAfterTypedef = 8021;  // "'begin' missing after 'typedef'"
inline constexpr int kCommaOrSemicolonExpected = 8022;  // "comma or semicolon expected"
inline constexpr int kClosingParenExpected = 8023;      // "closing parenthesis expected"
inline constexpr int kInvalidSize = 8024;               // "invalid array or string size"
inline constexpr int kUndefinedIdentifier = 8025;       // "undefined identifier"
inline constexpr int kInvalidIdentifierUse = 8026;      // "invalid use of the identifier"
inline constexpr int kOperandMissing = 8027;            // "operand missing"
inline constexpr int kUnresolvedOperator = 8028;        // "unresolved operator"
inline constexpr int kTooManyOperands = 8029;           // "too many operands"
inline constexpr int kUnbalancedParens = 8030;          // "unbalanced parentheses"
inline constexpr int kFunctionNotCalled = 8031;         // "function not called"
inline constexpr int kMemberMissing = 8032;             // "member reference missing"
inline constexpr int kArrayWithoutSubscript = 8033;     // "array without subscript"
inline constexpr int kExpressionMissing = 8034;         // "expression missing"
inline constexpr int kLabelExpected = 8035;             // "statement label expected"
inline constexpr int kTooManyArguments = 8036;          // "too many arguments"
inline constexpr int kVariableExpected = 8037;          // "variable expected"
inline constexpr int kNumberExpected = 8038;            // "numeric value expected"
inline constexpr int kStringExpected = 8039;            // "string value expected"
inline constexpr int kIncompleteArguments = 8040;       // "incomplete argument list"
inline constexpr int kFunctionTypeExpected = 8041;      // "function type expected"
inline constexpr int kTypedefPointerExpected = 8043;    // "typedef pointer type expected"
inline constexpr int kTypedefTypeExpected = 8044;       // "typedef type expected"
inline constexpr int kMemberNotFound = 8045;            // "member name not found"
inline constexpr int kNumericVariableExpected = 8046;   // "numeric variable expected"
inline constexpr int kAddressOfVariableOnly = 8047;  // "only the address of a variable is accepted"
inline constexpr int kMacroNameMissing = 8048;       // "macro name missing"
inline constexpr int kIfExpressionMissing = 8049;    // "#if/#elif expression missing"
inline constexpr int kInvalidIfExpression = 8050;    // "invalid #if/#elif expression"
inline constexpr int kStringEndMissing = 8051;       // "end of the text string missing"
inline constexpr int kMacroTextTooLarge = 8052;      // "macro expansion text too large"
inline constexpr int kNotAMacro = 8053;              // "identifier is not a #define macro"
inline constexpr int kIncludeNameMissing = 8054;     // "include file name missing"
inline constexpr int kElifWithoutIf = 8055;          // "#elif without a preceding #if"
inline constexpr int kElifAfterElse = 8056;          // "#elif after #else"
inline constexpr int kElseWithoutIf = 8057;          // "#else without a preceding #if"
inline constexpr int kEndifWithoutIf = 8058;         // "#endif without a preceding #if"
inline constexpr int kUnknownDirective = 8059;       // "unrecognised preprocessor command"
inline constexpr int kParenAfterDefined = 8060;      // "'(' missing after 'defined'"
inline constexpr int kCloseParenAfterDefined = 8061;  // "')' missing after 'defined'"
inline constexpr int kConstantExpected = 8062;        // "constant operand expected"
inline constexpr int kLineTooLong = 8063;             // "input line too long"
inline constexpr int kUnterminatedComment = 8064;     // "unterminated comment"
inline constexpr int kStringTooLong = 8065;           // "text string longer than 255 characters"
inline constexpr int kEndifMissing = 8066;            // "#endif missing at the end of the file"
inline constexpr int kIntegerTooLarge = 8067;         // "integer constant too large"
inline constexpr int kUnknownCharacter = 8068;        // "unrecognised character"
// "a preprocessor command must begin the line"
inline constexpr int kDirectiveNotAtLineStart = 8069;
inline constexpr int kStringConstantExpected = 8070;  // "string constant expected"
inline constexpr int kColonExpected = 8071;           // "colon expected"
inline constexpr int kElseifAfterElse = 8072;         // "'elseif' cannot follow 'else'"
inline constexpr int kThenMissing = 8073;             // "keyword 'then' missing"
inline constexpr int kSecondElse = 8074;              // "'else' clause already given"
inline constexpr int kSecondDefault = 8075;           // "'default' label already given"
inline constexpr int kEmptyCase = 8076;               // "more than one case label in the statement"
inline constexpr int kLabelAlreadyDefined = 8077;     // "label already defined"
inline constexpr int kLabelInFor = 8078;              // "label not allowed in this 'for' loop"
inline constexpr int kInvalidStatement = 8079;        // "invalid statement"
inline constexpr int kArgumentMissing = 8080;         // "argument missing in the function call"
inline constexpr int kInvalidAssignment = 8081;       // "invalid result for an assignment"
inline constexpr int kParenAfterSwitch = 8082;        // "'(' missing after switch"
inline constexpr int kCloseParenAfterSwitch = 8083;   // "')' missing after switch"
inline constexpr int kCaseMissing = 8084;             // "'case' missing after switch"
inline constexpr int kAssignMissing = 8085;           // "'=' missing"
inline constexpr int kToMissing = 8086;               // "'to' or 'downto' missing"
inline constexpr int kProgramReturnsValue = 8087;     // "the main program cannot return a value"
inline constexpr int kNotInIf = 8088;                 // "not inside an if statement"
inline constexpr int kNotInFor = 8089;                // "not inside a for statement"
inline constexpr int kNotInRepeat = 8090;             // "not inside a repeat statement"
inline constexpr int kNotInWhile = 8091;              // "not inside a while statement"
inline constexpr int kCalledNotDefined = 8092;        // "function called but not defined:"
inline constexpr int kTypedefStringSize = 8093;       // "a string in a typedef needs a size"
inline constexpr int kLabelNotInFunction = 8094;      // "the label must be defined in the function"
inline constexpr int kLabelNotInProgram = 8095;  // "the label must be defined in the main program"
inline constexpr int kCharacterTooLarge = 8096;  // "character constant too large"
inline constexpr int kSyntaxError = 8097;  // "syntax error"; also the text of an id without one
inline constexpr int kDllNameDotMissing = 8098;        // "'.name' missing after the DLL name"
inline constexpr int kDllFunctionNameExpected = 8099;  // "DLL function name expected"
inline constexpr int kNotInThisDll = 8100;             // "function not defined for this DLL"
inline constexpr int kDllMissing = 8101;               // "a DLL must be given for this function"
// "a DLL cannot be given for a function pointer"
inline constexpr int kDllForFunctionPointer = 8102;
// "a function pointer must be used through a pointer"
inline constexpr int kFunctionPointerDirect = 8107;
// "the pointer needs an internal function"
inline constexpr int kPointerNeedsInternal = 8110;
inline constexpr int kCallAsLvalue = 8111;  // "a function call is not allowed as an lvalue"
inline constexpr int kTypedefContainsItself = 8112;  // "typedef contains an instance of itself"
inline constexpr int kLocalExternal = 8113;          // "a local variable cannot be external"
inline constexpr int kUserError = 8114;              // "#error"
inline constexpr int kReturnTypeMismatch = 8115;     // "return type does not match the prototype"
inline constexpr int kTypeNotValidHere = 8116;       // "not a valid type here"
inline constexpr int kVoidReturnsValue = 8117;       // "a 'void' function cannot return a value"
// "a 'void' function cannot be used in an expression"
inline constexpr int kVoidInExpression = 8118;
// "a function taking a variable argument list must be 'cdecl'"
inline constexpr int kVarargsNotCdecl = 8120;
inline constexpr int kIncompleteParameters = 8121;    // "incomplete parameter list"
inline constexpr int kAccessMethodAgain = 8122;       // "property access method already given"
inline constexpr int kAccessModifierExpected = 8123;  // "property access modifier expected"
inline constexpr int kFunctionAlreadyDefined = 8124;  // "function already defined"
inline constexpr int kObjectExpected = 8125;          // "object expected"
inline constexpr int kStringVariableExpected = 8126;  // "string variable expected"
inline constexpr int kLabelInTry = 8127;  // "label not allowed inside try/catch/endcatch"
inline constexpr int kGotoInTry = 8128;   // "goto not allowed inside try/catch/endcatch"
inline constexpr int kHandlerOutsideProgram = 8129;  // "'Handler' called outside a program block"
inline constexpr int kDllHandler = 8130;             // "a DLL function cannot be a handler"
inline constexpr int kInvalidFunction = 8131;        // "invalid function given"
inline constexpr int kParameterMaximum = 8132;       // "more than the maximum number of parameters"

// Errors of the linker.
inline constexpr int kConflict = 8407;        // "conflicts with an earlier definition"
inline constexpr int kDuplicate = 8410;       // "function defined more than once"
inline constexpr int kUndefined = 8411;       // "no definition of the function"
inline constexpr int kBadExternClass = 8413;  // "invalid external type"
// "too many linked items"; a 16-bit counter of the linked file would overflow
inline constexpr int kTooManyRecords = 8414;

// Fatal errors: they end the compile (8501 to 8521), and the file error 8522.
inline constexpr int kFileIo = 8501;             // "input/output error while writing a file"
inline constexpr int kCannotOpenSource = 8503;   // "cannot open the script source file"
inline constexpr int kCannotOpenObject = 8504;   // "cannot write the .obs object file"
inline constexpr int kOutOfMemory = 8506;        // "out of memory"
inline constexpr int kTooManyExpansions = 8508;  // "too many macro expansions in the line"
// "invalid delimiter in the include file name"
inline constexpr int kIncludeDelimiterInvalid = 8509;
// "delimiter missing in the include file name"
inline constexpr int kIncludeDelimiterMissing = 8510;
inline constexpr int kCannotOpenInclude = 8511;   // "cannot open the include file"
inline constexpr int kIncludePathTooLong = 8512;  // "include file name and path too long"
inline constexpr int kIncludesTooDeep = 8513;     // "too many nested #include files"
inline constexpr int kIfTooDeep = 8514;           // "#if statements nested too deeply"
inline constexpr int kExpansionOverflow = 8515;   // "macro expansion buffer overflow"
inline constexpr int kTooManyErrors = 8516;       // "maximum number of errors reached"
inline constexpr int kTooManyIncludes = 8517;     // "too many include files"
// "maximum number of warnings reached"; our own id: the text of 8516 when warnings reached their
// maximum (the report keeps 8516)
inline constexpr int kTooManyWarningsText = 8518;
inline constexpr int kUserFatal = 8519;  // "user-defined fatal error"
// "compiler limit reached"; our own id in the fatal range: "text: more than N what"
inline constexpr int kLimit = 8520;
inline constexpr int kFileException = 8522;  // the text comes from the exception

// The internal error.
inline constexpr int kInternal = 9001;  // "internal error"

// The words an 8522 of an internet file that ran out of its deadline names
// the deadline's setting by (PvrcSetInfo, PVRC_INFO_NET_DEADLINE): a host
// that sets it through an option of its own shows that option in their
// place.
inline constexpr const char* kNetDeadlineSetting = "PvrcSetInfo type 8";

}  // namespace pvrc::msg
