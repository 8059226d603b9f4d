/*
 * Builds the meeting brief enhancer from the stored AI settings, validating them first. Callers
 * must expect null for an invalid configuration; exceptions other than LLMError pass through to
 * them.
 */
#include "Mirvak/recorder/MeetingBriefEnhancerSource.h"

#include "Mirvak/assistant/AIPreferences.h"
#include "Mirvak/assistant/LLMMeetingBriefEnhancer.h"
#include "MirvakCore/llm/LLMError.h"

namespace mirvak {

std::shared_ptr<const MeetingBriefEnhancing> defaultMeetingBriefEnhancer(const UserDefaults& defaults) {
    const LLMProviderConfiguration configuration = AIPreferences::load(defaults).configuration();
    try {
        configuration.validate();
    } catch (const LLMError&) {
        // An incomplete AI setup simply offers no enhancement.
        return nullptr;
    }
    return std::make_shared<LLMMeetingBriefEnhancer>(configuration);
}

} // namespace mirvak
