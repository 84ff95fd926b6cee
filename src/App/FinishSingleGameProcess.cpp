#include "App/FinishSingleGameProcess.h"

cVudavivFinishSingleGameProcess::cVudavivFinishSingleGameProcess(int contextId, long long score, int mode,
                                                                 bool flag)
    : PlatformLib::Process(Qo::PureString("cVudavivFinishSingleGameProcess"), false), m_Flag(flag) {
    m_Counter.Init(contextId, score, mode);
    m_RecordKind = m_Counter.newBest != 0 ? Record_AllTime : Record_None;
}

cVudavivFinishSingleGameProcess::cVudavivFinishSingleGameProcess(bool flag)
    : PlatformLib::Process(Qo::PureString("cVudavivFinishSingleGameProcess"), false), m_Flag(flag) {}
