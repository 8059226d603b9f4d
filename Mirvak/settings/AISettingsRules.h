#pragma once

#include "MirvakCore/llm/LLMCompletion.h"
#include "MirvakCore/llm/LLMProvider.h"
#include "MirvakCore/llm/LLMRequest.h"

#include <string>
#include <string_view>

namespace mirvak {

// The texts and decisions of the AI settings pane that need no widget, so
// that tests can check them without a display.
namespace ai_settings {

// The local server's address as the pane spells it in its placeholder and
// caption: the default local base address on the loopback address.
inline constexpr std::string_view localServerPlaceholder = "http://127.0.0.1:11434/v1";
inline constexpr std::string_view localModelPlaceholder = "qwen3:8b";
inline constexpr std::string_view openAIModelDescription = "GPT-5.6 Luna · Maximum reasoning for summaries";
inline constexpr std::string_view dataRetentionAddress = "https://platform.openai.com/api/docs/guides/your-data";

// "OpenAI" or "Anthropic": the name in the API-key texts. The local server
// has no key and no name here (empty).
std::string providerName(LLMProvider provider);
// What the provider receives, and when.
std::string privacyText(LLMProvider provider);
// The caption under the local server's fields.
std::string localServerCaption();
// The caption under "Test Connection".
std::string connectionCaption(LLMProvider provider);
// The key field's title, after whether a key is stored.
std::string keyFieldTitle(LLMProvider provider, bool hasKey);
// The caption under the key buttons.
std::string keyCaption(LLMProvider provider);

// Whether "Save Key" may start: nothing runs and the typed key is not blank.
bool canSaveKey(std::string_view typedKey, bool busy);
bool canRemoveKey(bool hasKey, bool busy);
// The local server needs no key to be tested.
bool canTestConnection(LLMProvider provider, bool hasKey, bool busy);

// The tiny request a connection test sends, built fresh for each test.
LLMRequest connectionTestRequest(LLMProvider provider);
// "Connected to <model>. " and, with usage, "Used <in> input and <out>
// output tokens.". The model is the one that answered, or the configured
// one when the answer names none.
std::string connectedMessage(const LLMCompletion& completion, const std::string& configuredModel);

} // namespace ai_settings

} // namespace mirvak
