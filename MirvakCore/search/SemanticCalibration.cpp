/*
 * Supplies a fixed list of ten sentences for the language asked for; the Portuguese list follows
 * the English one sentence by sentence.
 */
#include "MirvakCore/search/SemanticCalibration.h"

namespace mirvak::SemanticCalibration {

// A query's baseline is a mean over these texts, so rewording, adding or dropping one shifts the
// baseline of every query in that language. Each call builds a new vector, which the caller owns.
std::vector<std::string> referenceSentences(SemanticLanguage language) {
    switch (language) {
    case SemanticLanguage::english:
        return {
            "The weather was sunny and warm all weekend.",
            "She bought fresh bread at the bakery this morning.",
            "The train to the airport leaves every twenty minutes.",
            "My cat likes to sleep on the windowsill.",
            "The museum opens a new painting exhibition in May.",
            "He fixed the bicycle chain before the race.",
            "The soup needs a little more salt.",
            "Children were playing football in the park.",
            "The library closes early on Sundays.",
            "We watched a documentary about deep ocean fish.",
        };
    case SemanticLanguage::portuguese:
        return {
            "O tempo ficou ensolarado e quente o fim de semana todo.",
            "Ela comprou pão fresco na padaria hoje de manhã.",
            "O trem para o aeroporto sai a cada vinte minutos.",
            "Meu gato gosta de dormir na janela.",
            "O museu abre uma nova exposição de pintura em maio.",
            "Ele consertou a corrente da bicicleta antes da corrida.",
            "A sopa precisa de um pouco mais de sal.",
            "As crianças estavam jogando futebol no parque.",
            "A biblioteca fecha mais cedo aos domingos.",
            "Assistimos a um documentário sobre peixes do fundo do mar.",
        };
    }
    // Reached only by a value outside the cases above. An empty list has no mean, so a caller must
    // not divide by its size unchecked.
    return {};
}

} // namespace mirvak::SemanticCalibration
