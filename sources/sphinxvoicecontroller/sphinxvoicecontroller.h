#pragma once

#include "sphinxvoicecontroller/ivoicecontroller.h"
#include "sphinxvoicecontroller/samplesource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct cmd_ln_s;
struct ps_decoder_s;
struct jsgf_s;
struct logmath_s;

/// Speech to phrases with a finite-state grammar per rule set, decoded on a worker thread that the frame thread paces
/// through `GetNextPhrase`. Everything else is called on the frame thread. Failures are logged and give false. Without
/// an acoustic model or a source of audio the controller stays uninitialised and hears nothing.
class SphinxVoiceController : public IVoiceController
{
public:
    /// Hears the source, by default the default microphone, from now on: each utterance begins with the second of audio
    /// before it. A null source, as when the machine has no microphone, leaves the controller uninitialised.
    explicit SphinxVoiceController(std::unique_ptr<ISampleSource> source = OpenMicrophone());
    /// The owner stops the worker first.
    ~SphinxVoiceController() override;
    SphinxVoiceController(const SphinxVoiceController&) = delete;
    SphinxVoiceController& operator=(const SphinxVoiceController&) = delete;

    void GetNextPhrase(std::string& phrase) override;
    void StartListening() override { m_listening = true; }
    void StopListening() override { m_listening = false; }
    bool IsListening() const override { return m_listening; }

    /// Does nothing while a worker exists, even one that has ended by itself.
    void Start() override;
    /// Joins the worker.
    void Stop() override;

    bool SwitchState(int ruleSet) override;
    bool SetGrammarRule(int ruleSet, std::shared_ptr<VoiceCmd::NamedGrammar> grammar) override;

    bool IsInitialised() const { return m_initialised; }
    bool HasWorker() const { return m_worker != nullptr; }

private:
    bool CreateDecoder();
    bool PrepareRuleSetSearches();
    bool AddNewJsgfRule(const std::string& grammarName, const std::string& ruleName, jsgf_s* grammar,
                        logmath_s* logMath, float languageWeight);
    /// Stops the worker, which stays stopped, and logs the message; false.
    bool Fail(const char* message, const char* file, int line);
    /// Ends the utterance with the worker paused, makes the change, and starts the next one in the rule set's search.
    bool RestartUtterance(const char* caller, int ruleSet, const std::function<void()>& change);
    const std::string& RuleSetName(int ruleSet);
    void RunWorker();
    void DecodeUtterance(const std::vector<int16_t>& utterance);

    uint32_t m_wakeIntervalMs = 20;
    std::string m_grammarName = "Norvane_Grammar";
    std::atomic<bool> m_listening = false;
    bool m_initialised = false;
    ps_decoder_s* m_decoder = nullptr;
    cmd_ln_s* m_config = nullptr;
    std::unique_ptr<ISampleSource> m_audioSource;
    std::vector<int16_t> m_readBuffer;
    std::map<int, std::string> m_ruleSetNames;
    std::atomic<bool> m_stopRequested = false;
    std::unique_ptr<std::thread> m_worker;
    std::list<std::string> m_phrases;
    std::mutex m_phraseMutex;
    std::mutex m_workerMutex;
    std::condition_variable m_wakeCondition;
    std::atomic<bool> m_wakePending = false;
    int64_t m_lastWakeMs = 0;
    int m_currentRuleSet = 0;
};
