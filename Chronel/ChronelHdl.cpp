/*
 * Runs six script functions that are dispatched by number in execute: the two parse functions go
 * to parseTime and the four hour tests go to summerHour. Both read their arguments in order
 * through checkParam, which evaluates the next expression of the argument list, checks its type
 * and appends the fixed argument error otherwise. Times are converted by toTm through gmtime_r or
 * localtime_r, so local results follow the process's TZ. execute clears the thread's last error
 * first, so only errors from the current call remain afterwards.
 */
#include "ChronelHdl.h"

#include <ctime>

#include "CtrlThread.hxx"
#include "ErrClass.hxx"
#include "IntegerVar.hxx"
#include "LongVar.hxx"

// toTm takes 64-bit times and casts them to time_t, which must hold them without narrowing.
static_assert(sizeof(std::time_t) >= sizeof(int64_t), "times are converted in 64 bits");

namespace {

const char kParseParams[] =
    "(long utc, int &year, int &mon, int &day, int &wday, int &hour, int &min, int &sec)";
const char kTimeParams[] = "(long &time)";

// The values are the positions in fnList, and execute switches on them, so both must keep the same
// order; FUNC_COUNT is the table's length.
enum FuncNum : int {
  PARSE_UTC_TIME,
  PARSE_LOCAL_TIME,
  IS_SUMMER_HOUR,
  IS_WINTER_HOUR,
  IS_LAST_SUMMER_HOUR,
  IS_FIRST_WINTER_HOUR,
  FUNC_COUNT
};

constexpr int kParseFields = 7;  // year, month, day, weekday, hour, minute, second
constexpr int64_t kHour = 3600;

// Scripts compare these texts, so they stay as they always were.
void appendArgError(CtrlThread& thread) {
  thread.appendLastError(
      ErrClass(2, 1, 75, "CtrlArghiveHdl", "execute", "missing or wrong argument archVersion"));
}

// False when the C library cannot convert the time and returns null.
bool toTm(int64_t time, bool local, std::tm& tm) {
  const std::time_t t = static_cast<std::time_t>(time);
  return (local ? localtime_r(&t, &tm) : gmtime_r(&t, &tm)) != nullptr;
}

const FunctionListRec fnList[FUNC_COUNT] = {
    {INTEGER_VAR, "chronel_parseUtcTime", kParseParams, true},
    {INTEGER_VAR, "chronel_parseLocalTime", kParseParams, true},
    {INTEGER_VAR, "chronel_isSummerHour", kTimeParams, true},
    {INTEGER_VAR, "chronel_isWinterHour", kTimeParams, true},
    {INTEGER_VAR, "chronel_isLastSummerHour", kTimeParams, true},
    {INTEGER_VAR, "chronel_isFirstWinterHour", kTimeParams, true},
};

}  // namespace

// An unknown funcNum leaves intResult as it was, so the thread's previous result comes back.
const Variable* ChronelHdl::execute(ExecuteParamRec& param) {
  // Any script thread may call: each one gets its own result.
  thread_local IntegerVar intResult(0);

  param.thread->clearLastError();
  switch (param.funcNum) {
    case PARSE_UTC_TIME:
    case PARSE_LOCAL_TIME:
      intResult.setValue(parseTime(param, param.funcNum == PARSE_LOCAL_TIME));
      break;
    case IS_SUMMER_HOUR:
    case IS_WINTER_HOUR:
    case IS_LAST_SUMMER_HOUR:
    case IS_FIRST_WINTER_HOUR:
      intResult.setValue(summerHour(param));
      break;
    default:
      break;
  }
  return &intResult;
}

// With no argument list, or when the list has no further expression, varPtr becomes null and the
// check fails. The type must match param_type exactly. get_first restarts at the list's head, so
// the first call for each function must pass true.
bool ChronelHdl::checkParam(ExecuteParamRec& param, Variable** varPtr, int param_type, bool get_first) {
  CtrlExpr* expr = nullptr;
  if (param.args != nullptr) expr = get_first ? param.args->getFirst() : param.args->getNext();
  *varPtr = expr != nullptr ? expr->evaluate(param.thread) : nullptr;
  if (*varPtr != nullptr && static_cast<int>((*varPtr)->isA()) == param_type) return true;
  appendArgError(*param.thread);
  return false;
}

int32_t ChronelHdl::parseTime(ExecuteParamRec& param, bool local) {
  Variable* var = nullptr;
  if (!checkParam(param, &var, LONG_VAR, true)) return -1;
  const int32_t time = static_cast<LongVar*>(var)->getValue();

  // Every field is checked before any is written, so a wrong argument leaves all the variables
  // unchanged.
  Variable* fields[kParseFields] = {};
  for (Variable*& field : fields) {
    if (!checkParam(param, &field, INTEGER_VAR, false)) return -1;
  }

  std::tm tm{};
  if (!toTm(time, local, tm)) {
    appendArgError(*param.thread);
    return -1;
  }
  // tm counts years from 1900 and months from 0, and its weekday Sunday is 0. Here Sunday becomes
  // 7, so Monday to Sunday read 1 to 7; the epoch gives 1970, 1, 1 and weekday 4.
  const int32_t values[kParseFields] = {
      tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday == 0 ? 7 : tm.tm_wday,
      tm.tm_hour,        tm.tm_min,     tm.tm_sec};
  for (int i = 0; i < kParseFields; ++i) static_cast<IntegerVar*>(fields[i])->setValue(values[i]);
  // A time of -1 also returns -1, which only the thread's empty error list tells apart from a
  // failure.
  return time;
}

int32_t ChronelHdl::summerHour(ExecuteParamRec& param) {
  Variable* var = nullptr;
  if (!checkParam(param, &var, LONG_VAR, true)) return -1;
  // 64 bits, so the neighbouring hour of a time near 2038 does not overflow.
  const int64_t time = static_cast<LongVar*>(var)->getValue();

  std::tm tm{};
  std::tm neighbour{};
  if (!toTm(time, true, tm)) {
    appendArgError(*param.thread);
    return -1;
  }
  // A negative tm_isdst, meaning the C library does not know, makes both isSummerHour and
  // isWinterHour 0.
  switch (param.funcNum) {
    case IS_SUMMER_HOUR:
      return tm.tm_isdst > 0;
    case IS_WINTER_HOUR:
      return tm.tm_isdst == 0;
    // Summer now and winter one hour later: in CET/CEST, the hour before the autumn change.
    case IS_LAST_SUMMER_HOUR:
      if (tm.tm_isdst <= 0) return 0;
      // A failed neighbour conversion leaves the switch and ends in the argument error below.
      if (!toTm(time + kHour, true, neighbour)) break;
      return neighbour.tm_isdst == 0;
    default:  // IS_FIRST_WINTER_HOUR
      if (tm.tm_isdst != 0) return 0;
      if (!toTm(time - kHour, true, neighbour)) break;
      return neighbour.tm_isdst > 0;
  }
  appendArgError(*param.thread);
  return -1;
}

// Exported entry point: builds the handler with the six-entry table and nextHdl behind it in the
// chain.
BaseExternHdl* newExternHdl(BaseExternHdl* nextHdl) {
  return new ChronelHdl(nextHdl, FUNC_COUNT, fnList);
}

const char* getVersionString() {
  return "308000.320";
}
