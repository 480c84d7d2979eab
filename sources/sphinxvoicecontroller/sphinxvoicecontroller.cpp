/*
 * Feeds audio to PocketSphinx on a worker thread and queues the recognised phrases for the frame
 * thread. `GetNextPhrase` takes a phrase and wakes the worker, which reads a block, lets the voice
 * detector find where an utterance ends, and then decodes it whole with the current rule set's
 * grammar. The worker holds `m_workerMutex` except while it waits; phrases have their own mutex,
 * so fetching one does not wait for a decode. Switching rule sets or grammars joins the worker
 * first, because both threads use the same decoder.
 */
#include "sphinxvoicecontroller/sphinxvoicecontroller.h"

#include "sphinxvoicecontroller/grammarrule.h"
#include "sphinxvoicecontroller/rulesetregistry.h"
#include "sphinxvoicecontroller/samplesource.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtime.h"

#include <boost/filesystem.hpp>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fsg_model.h>
#include <sphinxbase/jsgf.h>

#include <algorithm>
#include <array>

namespace
{
constexpr size_t k_readSamples = 4096;
/// The audio before push-to-talk took effect, which starts each utterance.
constexpr size_t k_preRollSamples = ISampleSource::k_sampleRate;

struct SpeechModel
{
    const char* acousticModel;
    const char* dictionary;
};

/// The model as the application ships it, then as the system's package installs it. Relative to the working folder.
constexpr SpeechModel k_speechModels[] = {
    {"../data/Sphinx_Language/en-us/en-us", "../data/Sphinx_Language/en-us/cmudict-en-us.dict"},
    {"/usr/share/pocketsphinx/model/en-us/en-us", "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict"},
};

const SpeechModel& FindSpeechModel()
{
    for (const SpeechModel& model : k_speechModels)
        if (boost::filesystem::is_directory(model.acousticModel))
            return model;
    // With no model folder found, the first entry is still returned, and the decoder's failure to
    // load it is what gets reported.
    return k_speechModels[0];
}

/// The latest second of audio, oldest first.
class PreRoll
{
public:
    void Push(std::span<const int16_t> samples)
    {
        for (const int16_t sample : samples)
        {
            m_ring[m_next] = sample;
            m_next = (m_next + 1) % m_ring.size();
        }
    }

    void AppendTo(std::vector<int16_t>& out) const
    {
        // `m_next` is the slot to be overwritten next and so holds the oldest sample. With
        // `m_next` at 100, slots 100 to 15999 come first, then 0 to 99.
        out.insert(out.end(), m_ring.begin() + ptrdiff_t(m_next), m_ring.end());
        out.insert(out.end(), m_ring.begin(), m_ring.begin() + ptrdiff_t(m_next));
    }

private:
    // Full of silence from the start, so `AppendTo` always yields exactly one second, even before
    // that much audio has arrived.
    std::vector<int16_t> m_ring = std::vector<int16_t>(k_preRollSamples, 0);
    size_t m_next = 0;
};
} // namespace

SphinxVoiceController::SphinxVoiceController(std::unique_ptr<ISampleSource> source)
    : m_ruleSetNames{{VoiceCmd::DefaultCommands, VoiceCmd::GetRuleSetName(VoiceCmd::DefaultCommands)},
                     {VoiceCmd::MainMenuFilter, VoiceCmd::GetRuleSetName(VoiceCmd::MainMenuFilter)},
                     {VoiceCmd::DenseVoxelViewer, VoiceCmd::GetRuleSetName(VoiceCmd::DenseVoxelViewer)}},
      m_lastWakeMs(ZR::GetTimeMilliseconds())
{
    // Each early return leaves `m_initialised` false, which keeps `Start` from creating a worker
    // and makes `RestartUtterance` refuse.
    if (!CreateDecoder())
        return;

    m_audioSource = std::move(source);
    if (!m_audioSource)
        return;
    m_readBuffer.resize(k_readSamples);
    if (!PrepareRuleSetSearches())
    {
        QZWARNING("Failed to prepare all JSGF rules.");
        return;
    }
    m_initialised = true;
}

SphinxVoiceController::~SphinxVoiceController()
{
    m_audioSource.reset();
    if (m_decoder)
        ps_free(m_decoder);
    if (m_config)
        cmd_ln_free_r(m_config);
}

bool SphinxVoiceController::CreateDecoder()
{
    // The decoder's own chatter would drown the application's log.
    err_set_logfp(nullptr);

    const SpeechModel& model = FindSpeechModel();
    const std::string sampleRate = std::to_string(ISampleSource::k_sampleRate);
    // TRUE makes an unknown option an error, and the null ends the list of name and value pairs.
    m_config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel, "-dict", model.dictionary, "-input_endian",
                    "little", "-samprate", sampleRate.c_str(), "-vad_threshold", "3.4", nullptr);
    m_decoder = m_config ? ps_init(m_config) : nullptr;
    if (m_decoder)
        return true;

    QZWARNING("Failed to init sphinx.");
    if (m_config)
        cmd_ln_free_r(m_config);
    // Cleared so that the destructor does not free it a second time.
    m_config = nullptr;
    return false;
}

/// Every rule set gets a search at once, since switching selects searches by name: until its grammar is applied, one
/// that accepts only silence. Then an utterance is begun, so that the first switch has one to end.
bool SphinxVoiceController::PrepareRuleSetSearches()
{
    for (const auto& [ruleSet, name] : m_ruleSetNames)
    {
        // A single state that is both start and end, with no transitions: the grammar is complete
        // without a word.
        fsg_model_t* silence = fsg_model_init(name.c_str(), ps_get_logmath(m_decoder), 1.0f, 1);
        silence->start_state = silence->final_state = 0;
        const int result = ps_set_fsg(m_decoder, name.c_str(), silence);
        // The decoder holds its own reference to the model, so this one is given up whether or not
        // the call succeeded.
        fsg_model_free(silence);
        if (result < 0)
            return false;
    }
    return ps_set_search(m_decoder, RuleSetName(m_currentRuleSet).c_str()) >= 0 && ps_start_utt(m_decoder) >= 0;
}

const std::string& SphinxVoiceController::RuleSetName(int ruleSet) { return m_ruleSetNames[ruleSet]; }

void SphinxVoiceController::GetNextPhrase(std::string& phrase)
{
    phrase.clear();
    const std::lock_guard lock(m_phraseMutex);
    if (!m_listening)
        m_phrases.clear();
    if (!m_phrases.empty())
    {
        phrase = std::move(m_phrases.front());
        m_phrases.pop_front();
    }

    const int64_t now = ZR::GetTimeMilliseconds();
    // Wakes are more than 20 ms apart. At 16 ms per frame, every second call wakes the worker,
    // about every 32 ms.
    if (!m_stopRequested && now - m_lastWakeMs > int64_t(m_wakeIntervalMs))
    {
        m_lastWakeMs = now;
        // The flag outlives the notification: a wake-up that comes during a decode is found at the
        // worker's next wait, and several of them merge into one pass.
        m_wakePending = true;
        m_wakeCondition.notify_all();
    }
}

void SphinxVoiceController::Start()
{
    if (!m_worker && m_initialised)
        m_worker = std::make_unique<std::thread>([this] { RunWorker(); });
}

void SphinxVoiceController::Stop()
{
    {
        // Under the worker's lock, so that a worker about to wait still sees the request.
        const std::lock_guard lock(m_workerMutex);
        m_stopRequested = true;
    }
    if (m_worker)
    {
        Print(LogInfo, "SphinxVoiceController. Waiting for worker to finish");
        m_wakeCondition.notify_all();
        // The worker looks at the request between passes, so a decode under way is finished first.
        m_worker->join();
        Print(LogInfo, "SphinxVoiceController. Done, worker is deleted");
    }
    m_worker.reset();
}

bool SphinxVoiceController::Fail(const char* message, const char* file, int line)
{
    // The worker has to be gone before the decoder is touched below.
    Stop();
    // The decoder goes back to the current search, so that the next switch or grammar finds an utterance to end.
    ps_set_search(m_decoder, RuleSetName(m_currentRuleSet).c_str());
    ps_start_utt(m_decoder);
    if (*message)
    {
        Print(LogWarning, "%s", message);
        PrintFunc("File:%s\nline:%d\n", file, line);
    }
    return false;
}

bool SphinxVoiceController::SwitchState(int ruleSet)
{
    // Nothing to change between the two utterances; selecting the other search is the whole
    // switch.
    return RestartUtterance("SwitchState", ruleSet, [] {});
}

bool SphinxVoiceController::SetGrammarRule(int, std::shared_ptr<VoiceCmd::NamedGrammar> grammar)
{
    if (grammar->IsEmpty())
    {
        QZWARNING("@Sphinx.SetGrammarRule: Tried to set a empty grammar rule!");
        return false;
    }
    // A grammar that does not parse leaves the set's search as it was.
    return RestartUtterance("SetGrammarRule", m_currentRuleSet, [&] {
        if (jsgf_t* parsed = jsgf_parse_string(grammar->ToJsgfText(m_grammarName).c_str(), nullptr))
        {
            // The names must agree with the text: `ToJsgfText` receives the same grammar name that
            // the rule is looked up by.
            AddNewJsgfRule(m_grammarName, grammar->GetName(), parsed, ps_get_logmath(m_decoder),
                           float(cmd_ln_float_r(m_config, "-lw")));
            jsgf_grammar_free(parsed);
        }
        else
            QZWARNING("@Sphinx.SetGrammarRule: The grammar of %s does not parse.", grammar->GetName().c_str());
    });
}

bool SphinxVoiceController::RestartUtterance(const char* caller, int ruleSet, const std::function<void()>& change)
{
    const auto fail = [&](const char* what) {
        return Fail(("@Sphinx." + std::string(caller) + ": " + what).c_str(), __FILE__, __LINE__);
    };
    if (!m_initialised)
    {
        QZWARNING("@Sphinx.%s: Sphinx had not been initialized!", caller);
        return false;
    }

    // Read before `Stop`, which sets the flag itself.
    const bool stopWasRequested = m_stopRequested;
    const bool wasRunning = m_worker != nullptr;
    if (wasRunning)
        Stop();

    // The decoder changes its search between utterances, so the order is: end, change, select,
    // start.
    if (ps_end_utt(m_decoder) < 0)
        return fail("Failed to end utterance!");
    change();
    if (ps_set_search(m_decoder, RuleSetName(ruleSet).c_str()) < 0)
        return fail("Failed to set search!");
    // Recorded once the search is selected, so that a failure up to here makes `Fail` return to
    // the previous rule set.
    m_currentRuleSet = ruleSet;
    if (ps_start_utt(m_decoder) < 0)
        return fail("Failed to start utterance!");

    if (wasRunning)
    {
        // Takes back the request made by `Stop` above, which would end the new worker at once. If
        // the old worker had already given up after an error, the flag stays set and the new one
        // ends as well.
        m_stopRequested = stopWasRequested;
        Start();
    }
    return true;
}

bool SphinxVoiceController::AddNewJsgfRule(const std::string& grammarName, const std::string& ruleName, jsgf_s* grammar,
                                           logmath_s* logMath, float languageWeight)
{
    // The lookup takes the qualified name, such as `Norvane_Grammar.MainMenuFilter`.
    jsgf_rule_t* rule = jsgf_get_rule(grammar, (grammarName + "." + ruleName).c_str());
    fsg_model_t* fsg = rule ? jsgf_build_fsg(grammar, rule, logMath, languageWeight) : nullptr;
    // Stored under the rule set's name, which replaces the search that `PrepareRuleSetSearches` or
    // an earlier grammar left there.
    const bool added = fsg && ps_set_fsg(m_decoder, ruleName.c_str(), fsg) >= 0;
    if (fsg)
        fsg_model_free(fsg);
    if (!added)
        QZWARNING("@Sphinx.AddNewJsgfRule: Failed to set fsg!");
    return added;
}

/// One pass per wake-up. An utterance begins with the second of audio before the detector heard speech, so that its
/// first syllables, and what was said while push-to-talk was taking effect, are decoded with it. It is decoded whole
/// once the detector hears silence again.
void SphinxVoiceController::RunWorker()
{
    PreRoll preRoll;
    std::vector<int16_t> utterance;
    bool inUtterance = false;
    // Utterances decoded since listening began.
    int segments = 0;

    // Held through each pass and released while waiting, so `Stop` can set its request only
    // between passes.
    std::unique_lock lock(m_workerMutex);
    while (!m_stopRequested)
    {
        m_wakeCondition.wait(lock, [this] { return m_wakePending || m_stopRequested; });
        if (m_stopRequested)
            break;
        m_wakePending = false;

        // Read even when nobody listens, which keeps the source drained and the pre-roll recent. A
        // full block of 4096 samples is 256 ms.
        const int read = m_audioSource->Read(m_readBuffer);
        if (read < 0)
        {
            QZWARNING("Failed to read audio.\n");
            // Ends the loop, but the thread object remains until `Stop` joins it.
            m_stopRequested = true;
            break;
        }
        const std::span<const int16_t> samples(m_readBuffer.data(), size_t(read));
        // Comes before the listening check, so the pre-roll already covers the moment at which
        // push-to-talk takes effect.
        preRoll.Push(samples);

        if (!m_listening)
        {
            // Listening stopped in the middle of an utterance: what was gathered is dropped
            // undecoded.
            utterance.clear();
            inUtterance = false;
            segments = 0;
            continue;
        }

        // TRUE skips the search: this pass merely runs the voice detector, and the words are
        // searched for in `DecodeUtterance`.
        ps_process_raw(m_decoder, samples.data(), samples.size(), TRUE, FALSE);
        const bool inSpeech = ps_get_in_speech(m_decoder);
        // The first utterance after listening begins does not wait for speech. If the detector
        // hears none, the pre-roll alone is decoded in this same pass, which catches a word spoken
        // just before; later utterances need speech to begin.
        if (!inUtterance && (inSpeech || segments == 0))
        {
            utterance.clear();
            // The pre-roll already contains this pass's samples, so they are appended separately
            // only in later passes.
            preRoll.AppendTo(utterance);
            inUtterance = true;
        }
        else if (inUtterance)
            utterance.insert(utterance.end(), samples.begin(), samples.end());

        if (inSpeech || !inUtterance)
            continue;
        DecodeUtterance(utterance);
        utterance.clear();
        inUtterance = false;
        ++segments;
    }
}

void SphinxVoiceController::DecodeUtterance(const std::vector<int16_t>& utterance)
{
    // Closes the utterance that served the voice detector, so that the gathered audio can be
    // decoded as one of its own.
    ps_end_utt(m_decoder);
    ps_start_utt(m_decoder);
    // FALSE and TRUE: search this time, and treat the buffer as the complete utterance.
    ps_process_raw(m_decoder, utterance.data(), utterance.size(), FALSE, TRUE);
    ps_end_utt(m_decoder);

    int32 score = 0;
    const char* hypothesis = ps_get_hyp(m_decoder, &score);
    if (hypothesis && *hypothesis)
    {
        const std::lock_guard phraseLock(m_phraseMutex);
        Print(LogInfo, "\nSphinx(ON): %s, score %u\n", hypothesis, unsigned(score));
        // Copied into the queue before the next utterance starts, since the text belongs to the
        // decoder.
        m_phrases.emplace_back(hypothesis);
    }

    // Leaves an utterance open for the detector and for the next `RestartUtterance` to end.
    if (ps_start_utt(m_decoder) < 0)
    {
        QZWARNING("Failed to start utterance.\n");
        m_stopRequested = true;
    }
}
