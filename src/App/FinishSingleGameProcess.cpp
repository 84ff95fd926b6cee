/*
 * Runs the closing steps of a finished game as a list of states and keeps the score counter they
 * share. States have to be added before the start, which hands each one the process and its
 * counter; the ticks then work through them in the order added, and stopping finishes them all and
 * writes the profile.
 */
#include "App/FinishSingleGameProcess.h"

#include "App/UserProfile.h"

#include "Qo/Fatal.h"

void cVudavivFinishSingleGameProcessState::Init(cVudavivFinishSingleGameProcess& process) {
    // A state that overrides Init has to call this one or set both pointers itself; they are null
    // until then.
    m_Process = &process;
    m_Counter = &process.GetScoreCounter();
}

cVudavivFinishSingleGameProcess::cVudavivFinishSingleGameProcess(int contextId, long long score, int mode,
                                                                 bool flag)
    : PlatformLib::Process(Qo::PureString("cVudavivFinishSingleGameProcess"), false), m_Flag(flag) {
    m_Counter.Init(contextId, score, mode);
    m_RecordKind = m_Counter.newBest != 0 ? Record_AllTime : Record_None;
}

cVudavivFinishSingleGameProcess::cVudavivFinishSingleGameProcess(bool flag)
    : PlatformLib::Process(Qo::PureString("cVudavivFinishSingleGameProcess"), false), m_Flag(flag) {}

cVudavivFinishSingleGameProcess::~cVudavivFinishSingleGameProcess() {
    DestroyStates();
}

void cVudavivFinishSingleGameProcess::AddState(cVudavivFinishSingleGameProcessState* state) {
    if (m_StateCount >= kMaxStates)
        Qo::fatal("cVudavivFinishSingleGameProcess: more states than it has room for");
    m_States[m_StateCount++] = state;
}

void cVudavivFinishSingleGameProcess::DestroyStates() {
    for (int i = 0; i < m_StateCount; ++i) {
        delete m_States[i];
        m_States[i] = nullptr;
    }
    m_StateCount = 0;
}

bool cVudavivFinishSingleGameProcess::OnStart(double) {
    m_CurrentState = 0;
    for (int i = 0; i < m_StateCount; ++i)
        m_States[i]->Init(*this);
    return true;
}

// One state a tick, so the result screen sees the stretches apart.
bool cVudavivFinishSingleGameProcess::OnWork(double dt) {
    // Three states that are done at once take three ticks, the third returning true; with no
    // states the first tick already does.
    if (m_CurrentState < m_StateCount && m_States[m_CurrentState]->Process(float(dt)))
        ++m_CurrentState;
    return m_CurrentState >= m_StateCount;
}

bool cVudavivFinishSingleGameProcess::OnStop(double) {
    for (int i = 0; i < m_StateCount; ++i)
        m_States[i]->Finish();
    // The pending scores reach the file before the first report goes out.
    userProfile.forceWrite(true);
    return true;
}

bool cVudavivFinishSingleGameProcess::OnCancel(double) {
    // Cancelling drops the states without calling their Finish, and does not write the profile
    // here.
    DestroyStates();
    return true;
}
