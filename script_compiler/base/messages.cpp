// script_compiler (library), base layer: the message table. Texts are UTF-8
// and delivered as they stand. Every id is its name of base/msgid.h; the
// names without a text are listed below (scripts/layout-check.py keeps
// every other name of msgid.h in the table).
#include "base/messages.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/msgid.h"

namespace pvrc::Messages {
namespace {

// Maps message ids to fixed texts in one constant table, so a lookup needs no setup and changes no
// state. find does the lookup at run time by binary search. The constexpr functions before it
// serve the static_asserts, which stop the build when the order of the rows, their number or the
// list of ids without a text no longer fits. find depends on that order and does not test it
// again.
struct Entry {
  int id;
  // Returned byte for byte, so blanks and punctuation at the end belong to the message: the text
  // of kUndefinedLabel ends in a colon and a blank.
  const char* text;
};

// Sorted by id (checked below), looked up by binary search.
constexpr Entry kTable[] = {
    {msg::kMacroRedefined, "宏重新定义"},
    {msg::kUnusedFunction, "函数已定义但是从来没有被调用过"},
    {msg::kMissingReturnValue, "应该返回一个值"},
    {msg::kByrefAssumed, "“BYREF”已假定给 dll 函数调用的字符串参数 (性能警告)"},
    {msg::kCallingConventionIgnored, "对脚本函数的调用约定已被忽略"},
    {msg::kCdeclAssumed, "“cdecl”已假定给接受可变参数的 dll 函数"},
    {msg::kUserWarning, "#warning"},
    {msg::kLiteralPassedByref, "文字的字符串已传递为 BYREF，更改使用 BYVAL 的原型"},
    {msg::kSecondProgram, "定义了多个主程序"},
    {msg::kFunctionNameExpected, "需要函数名称"},
    {msg::kNoPrototype, "函数没有原型声明"},
    {msg::kAlreadyDeclared, "标识符已经声明"},
    {msg::kDeclaredAsDllFunction, "函数已声明为 DLL 函数"},
    {msg::kParenAfterFunctionName, "在函数名称后缺少“(”"},
    {msg::kCommaExpected, "需要逗号"},
    {msg::kIdentifierExpected, "需要标识符"},
    {msg::kTooManyParameters, "参数太多"},
    {msg::kClosingParenMissing, "缺少右括号"},
    {msg::kBeginMissing, "在函数的开始缺少“begin”"},
    {msg::kSemicolonExpected, "需要分号"},
    {msg::kUnexpectedEnd, "意外的源文件结尾"},
    {msg::kAlreadyDefined, "标识符已经定义"},
    {msg::kMemberAlreadyDefined, "成员名称已经定义"},
    {msg::kUndefinedLabel, "未定义的标签: "},
    {msg::kTypedefNameExpected, "需要 typedef (struct) 名称"},
    {msg::kTypedefObjectNotAllowed, "不合法的 typedef 对象在该上下文中"},
    {msg::kTypeExpected, "需要类型声明"},
    {msg::kParameterListExpected, "需要参数列表"},
    {msg::kBeginMissingAfterTypedef, "在“typedef”后缺少“begin”"},
    {msg::kCommaOrSemicolonExpected, "需要逗号或分号"},
    {msg::kClosingParenExpected, "需要右括号"},
    {msg::kInvalidSize, "无效的数组/字符串大小"},
    {msg::kUndefinedIdentifier, "未定义的标识符"},
    {msg::kInvalidIdentifierUse, "标识符的无效使用"},
    {msg::kOperandMissing, "缺少操作数"},
    {msg::kUnresolvedOperator, "未解析的操作符"},
    {msg::kTooManyOperands, "太多的操作数"},
    {msg::kUnbalancedParens, "失衡的括号"},
    {msg::kFunctionNotCalled, "未调用的功能"},
    {msg::kMemberMissing, "缺少成员引用"},
    {msg::kArrayWithoutSubscript, "未下标的数组"},
    {msg::kExpressionMissing, "缺少表达式"},
    {msg::kLabelExpected, "需要语句标签"},
    {msg::kTooManyArguments, "太多的参数"},
    {msg::kVariableExpected, "需要变量"},
    {msg::kNumberExpected, "需要数字值"},
    {msg::kStringExpected, "需要字符串值"},
    {msg::kIncompleteArguments, "不完全的参数列表"},
    {msg::kFunctionTypeExpected, "需要函数类型"},
    {msg::kTypedefPointerExpected, "需要 typedef 指针类型"},
    {msg::kTypedefTypeExpected, "需要 typedef 类型"},
    {msg::kMemberNotFound, "成员名称没有找到"},
    {msg::kNumericVariableExpected, "需要数字变量"},
    {msg::kAddressOfVariableOnly, "只能接受变量地址"},
    {msg::kMacroNameMissing, "缺少宏名称"},
    {msg::kIfExpressionMissing, "缺少 #if/#elif 表达式"},
    {msg::kInvalidIfExpression, "无效的 #if/#elif 表达式"},
    {msg::kStringEndMissing, "缺少文本字符串的结尾"},
    {msg::kMacroTextTooLarge, "宏扩展文本太大"},
    {msg::kNotAMacro, "标识符不是一个 #define 宏"},
    {msg::kIncludeNameMissing, "缺少包括文件名"},
    {msg::kElifWithoutIf, "#elif 没有前置 #if"},
    {msg::kElifAfterElse, "#elif 跟随 #else"},
    {msg::kElseWithoutIf, "#else 没有前置 #if"},
    {msg::kEndifWithoutIf, "#endif 没有前置 #if"},
    {msg::kUnknownDirective, "未被识别的预处理命令"},
    {msg::kParenAfterDefined, "在“defined”后缺少“(”"},
    {msg::kCloseParenAfterDefined, "在“defined”后缺少“)”"},
    {msg::kConstantExpected, "需要常数操作数"},
    {msg::kLineTooLong, "输入行太长"},
    {msg::kUnterminatedComment, "未终止的注释"},
    {msg::kStringTooLong, "文本字符串超过 255 个字符"},
    {msg::kEndifMissing, "在文件的结尾处缺少 #endif 语句"},
    {msg::kIntegerTooLarge, "整数常数太大"},
    {msg::kUnknownCharacter, "有未被识别的字符"},
    {msg::kDirectiveNotAtLineStart, "预处理命令必须在第一行"},
    {msg::kStringConstantExpected, "需要字符串常数"},
    {msg::kColonExpected, "需要冒号"},
    {msg::kElseifAfterElse, "“elseif”不能在“else”的后面"},
    {msg::kThenMissing, "“then”缺少关键字"},
    {msg::kSecondElse, "已有“else”的子句"},
    {msg::kSecondDefault, "已有“default”标签"},
    {msg::kEmptyCase, "语句中多个 case 标签"},
    {msg::kLabelAlreadyDefined, "标签已经定义"},
    {msg::kLabelInFor, "不合法标签在该“for”循环中"},
    {msg::kInvalidStatement, "无效的语句"},
    {msg::kArgumentMissing, "函数缺少参数"},
    {msg::kInvalidAssignment, "对赋值 (assignment) 无效的结果"},
    {msg::kParenAfterSwitch, "在 switch 后缺少“(”"},
    {msg::kCloseParenAfterSwitch, "在 switch 后缺少“)” "},
    {msg::kCaseMissing, "在 switch 后缺少“case”"},
    {msg::kAssignMissing, "缺少“=”"},
    {msg::kToMissing, "缺少“to”或“downto”"},
    {msg::kProgramReturnsValue, "无法从程序中返回值"},
    {msg::kNotInIf, "不在 if 语句内"},
    {msg::kNotInFor, "不在 for 语句内"},
    {msg::kNotInRepeat, "不在 repeat 语句内"},
    {msg::kNotInWhile, "不在 while 语句内"},
    {msg::kCalledNotDefined, "调用了函数但没有定义:"},
    {msg::kTypedefStringSize, "在 typedef 中的字符串需要大小"},
    {msg::kLabelNotInFunction, "标签必须在功能中定义"},
    {msg::kLabelNotInProgram, "标签必须在主程序中定义"},
    {msg::kCharacterTooLarge, "字符数太大"},
    {msg::kSyntaxError, "句法错误"},
    {msg::kDllNameDotMissing, "在 DLL 名称后缺少“.name”"},
    {msg::kDllFunctionNameExpected, "需要 DLL 函数名"},
    {msg::kNotInThisDll, "函数没有定义给该 DLL"},
    {msg::kDllMissing, "必须指定 DLL 给该函数"},
    {msg::kDllForFunctionPointer, "无法指定 DLL 给函数指针"},
    {msg::kFunctionPointerDirect, "必须对函数指针使用指针"},
    {msg::kPointerNeedsInternal, "指针需要内部函数"},
    {msg::kCallAsLvalue, "作为 lvalue 的函数调用不合法"},
    {msg::kTypedefContainsItself, "typedef 包括自身实例"},
    {msg::kLocalExternal, "本地变量不能是外部的"},
    {msg::kUserError, "#error"},
    {msg::kReturnTypeMismatch, "返回类型与原型不匹配"},
    {msg::kTypeNotValidHere, "这里不是一个有效的类型"},
    {msg::kVoidReturnsValue, "“void”函数不能返回值"},
    {msg::kVoidInExpression, "“void”函数不能在一个表达式中使用"},
    {msg::kVarargsNotCdecl, "函数接受的可变参数必须是“cdecl”"},
    {msg::kIncompleteParameters, "不完全的参数表"},
    {msg::kAccessMethodAgain, "属性访问方法已经指定"},
    {msg::kAccessModifierExpected, "需要属性访问修饰符"},
    {msg::kFunctionAlreadyDefined, "功能已经定义"},
    {msg::kObjectExpected, "需要对象"},
    {msg::kStringVariableExpected, "需要字符串变量"},
    {msg::kLabelInTry, "在 try/catch/endcatch 中的标签不合法"},
    {msg::kGotoInTry, "在 try/catch/endcatch 中的 goto 不合法"},
    {msg::kHandlerOutsideProgram, "在程序块外的不合法“Handler”调用"},
    {msg::kDllHandler, "dll 函数不能是 handler"},
    {msg::kInvalidFunction, "指定了无效的函数"},
    {msg::kParameterMaximum, "超过最大参数数"},
    {msg::kConflict, "和先前的定义冲突"},
    {msg::kDuplicate, "函数超过一个定义"},
    {msg::kUndefined, "没有对函数作出定义"},
    {msg::kBadExternClass, "无效的外部类型"},
    {msg::kTooManyRecords, "链接的项目太多"},
    {msg::kFileIo, "操作文件时的输入/输出错误"},
    {msg::kCannotOpenSource, "无法打开脚本输入文件"},
    {msg::kCannotOpenObject, "无法打开 .obs 输出文件"},
    {msg::kOutOfMemory, "内存不足"},
    {msg::kTooManyExpansions, "太多宏扩展在行中"},
    {msg::kIncludeDelimiterInvalid, "包括文件名中无效的分隔符"},
    {msg::kIncludeDelimiterMissing, "包括文件名中缺少分隔符"},
    {msg::kCannotOpenInclude, "无法打开包括文件"},
    {msg::kIncludePathTooLong, "包括文件和路径是太大"},
    {msg::kIncludesTooDeep, "太多嵌套的 #include 文件"},
    {msg::kIfTooDeep, "#If 语句嵌套得太深"},
    {msg::kExpansionOverflow, "宏扩展缓冲区溢出"},
    {msg::kTooManyErrors, "到达最大的错误数"},
    {msg::kTooManyIncludes, "太多的包括文件"},
    // Our text: the maximum number of warnings, delivered as 8516.
    {msg::kTooManyWarningsText, "到达最大的警告数"},
    {msg::kUserFatal, "用户定义的致命错误"},
    {msg::kLimit, "已达到编译器限制"},
    {msg::kInternal, "内部错误"},
};

// Compares each row with the one before it, which is enough to prove the whole order. The test is
// ">=" and not ">", so two rows with the same id fail as well; otherwise find would return the
// first of them and the second could never be reached. This is also why the text for the maximum
// number of warnings has an id of its own in the table, although it is delivered as 8516.
constexpr bool sorted() {
  // Starts at 1 because row 0 has no row before it.
  for (size_t i = 1; i < std::size(kTable); ++i)
    if (kTable[i - 1].id >= kTable[i].id) return false;
  return true;
}
static_assert(sorted(), "message table must be sorted by id");
// Catches a row lost or added by accident, which the order check cannot see, since a sorted table
// stays sorted when a row is removed. Whoever adds or removes a message on purpose changes this
// number in the same edit.
static_assert(std::size(kTable) == 155);

// The ids named in msgid.h that have no text here: the reports of 7512
// (flagged function) and 8522 (file error) supply it, and 7504 is never
// raised.
constexpr int kWithoutText[] = {msg::kLevelOneWarning, msg::kFlaggedFunction, msg::kFileException};

// A plain scan from the first row to the last, so its answer does not depend on the table being
// sorted. The cost does not matter, because it is used only inside a static_assert: three ids
// against 155 rows are at most 465 comparisons, all made while compiling.
constexpr bool inTable(int id) {
  for (const Entry& e : kTable)
    if (e.id == id) return true;
  return false;
}
// Keeps kWithoutText and kTable apart. Giving one of the listed ids a text means taking it out of
// kWithoutText too, or the build stops.
constexpr bool noneInTable() {
  for (int id : kWithoutText)
    if (inTable(id)) return false;
  return true;
}
static_assert(noneInTable(), "an id listed without a text has one in the table");

}  // namespace

// Returns the text of an id, or null when the table has no row for it. Null is an ordinary result
// and not a failure: 7504, 7512 and 8522 have no row, so a caller that may pass such an id must
// test the pointer before using it.
const char* find(int id) {
  // Finds the first row whose id is not less than the one asked for, halving the range each time,
  // so 155 rows take about eight steps.
  auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                             [](const Entry& e, int v) { return e.id < v; });
  // lower_bound gives a position even when the id is absent, so both tests are needed. An id above
  // the last row gives the end, which must not be read and is therefore tested first. An id that
  // falls in a gap gives the next higher row: for 7512 that row carries another id, and without
  // the second test its text would be returned for the wrong message.
  if (it == std::end(kTable) || it->id != id) return nullptr;
  // Points at a string literal, which lasts as long as the library is loaded; the caller neither
  // frees nor changes it.
  return it->text;
}

}  // namespace pvrc::Messages
