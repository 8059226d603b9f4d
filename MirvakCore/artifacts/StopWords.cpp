/*
 * Answers whether a word belongs to one fixed set of English and Portuguese stop words. The first
 * call splits the stored text at white space, folds the words and keeps them in a hash table;
 * later calls just look up the view they are given. The caller has to fold its word the same way,
 * because the lookup compares exact text. Both languages share the table and no language is passed
 * in, so a word listed for one is a stop word in text of the other: "legal", say, counts as one in
 * English text too.
 */
#include "MirvakCore/artifacts/StopWords.h"

#include "MirvakCore/platform/Text.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <sstream>

namespace mirvak {

namespace {

// English, then Portuguese, then fillers and interjections of both; a word
// of two groups is listed in the first. Folded before use, so an accented
// word also stands for its spelling without accents.
constexpr std::string_view storedList = R"(
a about above after again against all almost also although always am among an and
another any anybody anyone anything anyway anywhere are aren around as at away back be
because been before being below between both but by can cannot could couldn did didn do
does doesn doing done don down during each either else enough even ever every everybody
everyone everything everywhere few for from further get gets getting got gotten had hadn
has hasn have haven having he her here hers herself him himself his how however i if in
into is isn it its itself just least less let lets like likely many may maybe me might
mine more most mostly much must my myself near need needs neither never next no nobody
none nor not nothing now nowhere of off often on once one only onto or other others
otherwise our ours ourselves out over own per perhaps please quite rather really same
several shall she should shouldn since so some somebody someone something sometimes
somewhat somewhere still such than that the their theirs them themselves then there
therefore these they thing things this those though through thus till to together too
toward towards under until up upon us very was wasn way ways we well were weren what
whatever when whenever where wherever whether which while who whoever whole whom whose
why will with within without won would wouldn yes yet you your yours yourself yourselves
ask come comes coming go goes going gone guess hear keep know knew known look looking
make makes making mean means meant put said say saying says see seem seems seen take
taking talk talked talking tell think thinking thought try trying use used want wanted
wants work working lot lots kind sort bit today tomorrow yesterday time times day days
week weeks minute minutes second seconds hour hours first last new good great right sure
true yeah yep okay ok hello hi thanks thank bye guys people person folks stuff point
question questions idea part two three four five six seven eight nine ten
à ao aos aquela aquelas aquele aqueles aquilo às até cada com como contra da das de dela
delas dele deles depois desde dessa dessas desse desses desta destas deste destes dos e
é ela elas ele eles em entre era eram essa essas esse esses esta está estamos estão
estas estava estavam este estes eu foi fomos foram fosse há isso isto já la lá lhe lhes
lo mais mas mesma mesmo meu meus minha minhas muito muita muitos muitas na nas nem nos
nós nossa nossas nosso nossos num numa não o os ou onde para pela pelas pelo pelos por
porque porquê pra pro qual quais quando que quem se seja sem ser será seu seus sido só
sobre sua suas também te tem têm tenho ter teu teus tipo toda todas todo todos tu tua
tuas um uma umas uns você vocês vos acho achar agora ainda aí ali aqui assim bem coisa
coisas dar dia dias dizer diz disse daí enfim então estar fazer faz feito fica ficar
gente hoje ir vai vamos vou ver vendo veja olha poder pode podemos posso precisa
precisar querer quer queria saber sei semana semanas tá tô tudo vez vezes certo certeza
claro sim beleza legal bom boa ótimo obrigado obrigada oi olá tchau pessoal falar
falando falou minuto minutos hora horas segundo primeiro último novo nova dois duas três
quatro cinco seis sete oito nove dez negócio parte ponto pergunta ideia outro outra
outros outras daqui dali nada ninguém alguém algum alguma alguns algumas qualquer cara
mano galera
uh uhm umm hmm hm mm mhm uh-huh ah oh eh er erm huh wow yup nope gonna wanna gotta kinda
sorta alright né ahn ãh hã éé aham uhum opa
)";

// Looked up by a view of the word, without a copy.
struct WordHash {
    using is_transparent = void;
    // Stored strings and looked-up views both hash as a string_view, so equal text gives equal
    // hashes. The transparent mark here and the std::equal_to<> of the table are both needed for
    // find to take a view; with either one missing, it would call for a std::string.
    std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
};

using WordTable = std::unordered_set<std::string, WordHash, std::equal_to<>>;

WordTable makeSet() {
    WordTable words;
    std::istringstream stream{std::string(storedList)};
    std::string word;
    // Extraction skips runs of spaces and line breaks, so the list may be wrapped freely and
    // yields no empty word. A hyphen does not split, which keeps "uh-huh" one entry.
    while (stream >> word) {
        // The same two folds, in the same order, as the header asks of callers; changing them here
        // alone would stop listed words from matching. Words that fold alike, such as "esta" and
        // "está", end as one entry because the set drops duplicates.
        words.insert(text::folded(text::widthFolded(word)));
    }
    return words;
}

} // namespace

bool StopWords::contains(std::string_view folded) {
    // Built once, on first use, under the language's thread-safe static
    // initialisation; read without locking afterwards. A hash table: the
    // boards ask about every word of every line.
    static const WordTable words = makeSet();
    // A word that was not folded, such as "The", is not found, nor is an empty one.
    return words.find(folded) != words.end();
}

} // namespace mirvak
