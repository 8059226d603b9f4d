/*
 * Supplies a fixed meeting script in two languages and turns it into timed, speaker-labelled
 * transcript passages. A test picks one of the two constants, joins its halves with
 * chapterScriptLines, and passes the result to chapterScriptUtterances, which works out ids, times
 * and speakers purely from each line's position. The halves therefore have to stay at 24 lines
 * each: the topic change at 240 s, the change of speaker and the evidence ids in the canned
 * summary all rest on that count. Nothing here is mutable, so tests can share the constants in any
 * order.
 */
#pragma once

// A finished eight-minute meeting on two topics, budget and invoices, then
// hiring and interviews from 240 s on, in English and in Portuguese: what
// is said, one line every 10 seconds, and the words that set each topic
// apart. The chapter tests of the service and of the review's panel share
// it.

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <string>
#include <vector>

namespace mirvak::test {

// One language's script with the values a test compares against. The constants below fill it by
// position, so a new or moved member must be matched in both. The keywords are lowercase while
// many lines open with a capital, as in "Hiring will add", so counting those needs a match that
// ignores case. summaryAnswer is JSON text whose evidence ids count lines from 0 across both
// halves: e1 is the second line of the first half, and e25 is 24 + 1, the second line of the
// second half.
struct ChapterScript {
    const char* name;
    std::vector<std::string> first;  // said from 0 s, one line every 10 s
    std::vector<std::string> second; // said from 240 s
    std::vector<std::string> firstKeywords;
    std::vector<std::string> secondKeywords;
    std::string correctedLine; // replaces the third line
    std::string summaryAnswer;
};

// Every quote in the summary is copied word for word from the line its id points to: "The budget
// is tight" stands in line e1 and "structured interviews" in line e25. Rewording either line, or
// inserting one before it, breaks that match. The topics are not perfectly separate: "Hiring
// budget covers travel" puts a first-half keyword into the second half, at 390 s. The singular
// "interview" occurs in the lines only as part of "interviews", whereas "invoice" also stands
// alone in the third line, and the corrected line keeps it.
inline const ChapterScript englishChapterScript = {
    "english",
    {"Let us start with the budget for the quarter and the open invoices.",
     "The budget is tight because the invoices from the vendors arrived late.",
     "Maria checked every invoice against the budget spreadsheet yesterday.",
     "Two invoices are still unpaid and the budget owner wants a reminder.",
     "We should move part of the travel budget to cover those invoices.",
     "The finance team approved the budget change for the invoices.",
     "Please send the paid invoices to accounting with the budget report.",
     "The budget review shows the invoices are the biggest expense.",
     "Next quarter the budget needs a reserve for late invoices.",
     "Any other invoices we should know about before we close the budget?",
     "The budget forecast includes the recurring invoices from the cloud vendor.",
     "Good, the budget and invoices look settled for this quarter.",
     "One more budget question about the invoices from the printer vendor.",
     "Those invoices fit inside the office budget line.",
     "Then the budget is approved and the invoices can be paid.",
     "I will update the budget sheet after the invoices are paid.",
     "The invoices total matches the budget estimate from last month.",
     "Let us archive the invoices once the budget is closed.",
     "The budget audit will sample a few invoices next week.",
     "Keep copies of the invoices for the budget audit.",
     "The auditors asked for the budget notes and the invoices list.",
     "Fine, the budget notes are shared and the invoices listed.",
     "So the budget and the invoices are done for today.",
     "Moving on from the budget and the invoices now."},
    {"Now hiring: we have three interviews for the engineering role this week.",
     "The hiring manager wants structured interviews with a shared scorecard.",
     "Candidates for hiring liked the short interviews last round.",
     "Hiring will add a design exercise to the second interviews.",
     "Two candidates declined the interviews, so hiring restarts sourcing.",
     "The hiring plan allows one more senior engineer after the interviews.",
     "Schedule the interviews with the hiring panel before Thursday.",
     "The hiring panel meets after all interviews to decide.",
     "Remote interviews worked well for hiring across time zones.",
     "Hiring feedback must be written within a day of the interviews.",
     "The recruiter sends interviews invitations for hiring candidates.",
     "Hiring should also plan onboarding after the interviews end.",
     "Our hiring pipeline has twelve candidates waiting for interviews.",
     "Phone interviews come first in the hiring process.",
     "Then onsite interviews finish the hiring loop.",
     "Hiring budget covers travel for the onsite interviews.",
     "The interviews scorecard keeps hiring decisions fair.",
     "Hiring decisions follow the interviews debrief.",
     "Offers go out after the hiring committee reviews the interviews.",
     "Hiring will report the interviews results next week.",
     "Keep the interviews notes in the hiring tracker.",
     "The hiring tracker shows every interviews stage.",
     "Good, hiring and interviews are planned.",
     "That is all for hiring and interviews today."},
    {"budget", "invoice", "invoices"},
    {"hiring", "interview", "interviews"},
    "Maria checked each invoice against the budget spreadsheet.",
    R"({"title": "Budget and hiring",
        "overview": {"text": "The budget is tight and hiring uses structured interviews.",
                     "evidence": [{"id": "e1", "quote": "The budget is tight"},
                                  {"id": "e25", "quote": "structured interviews"}],
                     "owner": null, "deadline": null},
        "topics": [{"text": "Invoices arrived late", "evidence": [{"id": "e1", "quote": "invoices from the vendors arrived late"}],
                    "owner": null, "deadline": null}],
        "decisions": [], "actions": [], "questions": []})",
};

// Runs line for line parallel to the English script, so the same positions, times and evidence ids
// hold: e1 has "O orçamento está apertado" and e25 has "entrevistas estruturadas". The accented
// letters take more than one byte in UTF-8, so byte lengths and offsets differ from character
// counts. Here too the second half mentions the first topic once, in the line at 390 s. The
// keyword lists put the plural before the singular, the reverse of the English order, which
// matters to code that picks a keyword by index.
inline const ChapterScript portugueseChapterScript = {
    "portuguese",
    {"Vamos começar pelo orçamento do trimestre e pelas faturas em aberto.",
     "O orçamento está apertado porque as faturas dos fornecedores chegaram atrasadas.",
     "A Maria conferiu cada fatura com a planilha do orçamento ontem.",
     "Duas faturas ainda estão pendentes e o responsável pelo orçamento quer um lembrete.",
     "Devemos mover parte do orçamento de viagens para cobrir essas faturas.",
     "A equipe financeira aprovou a mudança no orçamento para as faturas.",
     "Por favor enviem as faturas pagas para a contabilidade com o relatório do orçamento.",
     "A revisão do orçamento mostra que as faturas são a maior despesa.",
     "No próximo trimestre o orçamento precisa de uma reserva para faturas atrasadas.",
     "Há outras faturas que devemos conhecer antes de fechar o orçamento?",
     "A previsão do orçamento inclui as faturas recorrentes do fornecedor de nuvem.",
     "Bom, o orçamento e as faturas parecem resolvidos neste trimestre.",
     "Mais uma questão do orçamento sobre as faturas da gráfica.",
     "Essas faturas cabem na linha de orçamento do escritório.",
     "Então o orçamento está aprovado e as faturas podem ser pagas.",
     "Vou atualizar a planilha do orçamento depois que as faturas forem pagas.",
     "O total das faturas confere com a estimativa do orçamento.",
     "Vamos arquivar as faturas quando o orçamento fechar.",
     "A auditoria do orçamento vai conferir algumas faturas.",
     "Guardem cópias das faturas para a auditoria do orçamento.",
     "Os auditores pediram as notas do orçamento e a lista de faturas.",
     "Certo, as notas do orçamento foram compartilhadas e as faturas listadas.",
     "Então o orçamento e as faturas estão concluídos hoje.",
     "Saindo agora do orçamento e das faturas."},
    {"Agora contratação: temos três entrevistas para a vaga de engenharia.",
     "A gestora de contratação quer entrevistas estruturadas com uma ficha comum.",
     "Os candidatos da contratação gostaram das entrevistas curtas.",
     "A contratação vai incluir um exercício de design nas segundas entrevistas.",
     "Dois candidatos recusaram as entrevistas e a contratação recomeça a busca.",
     "O plano de contratação permite mais um engenheiro sênior após as entrevistas.",
     "Marquem as entrevistas com o painel de contratação antes de quinta.",
     "O painel de contratação se reúne depois das entrevistas para decidir.",
     "As entrevistas remotas funcionaram bem para a contratação em outros fusos.",
     "O retorno da contratação deve ser escrito um dia após as entrevistas.",
     "A recrutadora envia convites de entrevistas para os candidatos da contratação.",
     "A contratação também deve planejar a integração depois das entrevistas.",
     "Nosso funil de contratação tem doze candidatos esperando entrevistas.",
     "As entrevistas por telefone vêm primeiro na contratação.",
     "Depois as entrevistas presenciais fecham a contratação.",
     "O orçamento da contratação cobre viagens para as entrevistas presenciais.",
     "A ficha das entrevistas mantém as decisões de contratação justas.",
     "As decisões de contratação seguem a conversa sobre as entrevistas.",
     "As ofertas saem depois que o comitê de contratação revisa as entrevistas.",
     "A contratação vai relatar os resultados das entrevistas.",
     "Guardem as notas das entrevistas no controle de contratação.",
     "O controle de contratação mostra cada etapa das entrevistas.",
     "Bom, contratação e entrevistas estão planejadas.",
     "É tudo sobre contratação e entrevistas hoje."},
    {"orçamento", "faturas", "fatura"},
    {"contratação", "entrevistas", "entrevista"},
    "A Maria conferiu cada fatura com a planilha do orçamento.",
    R"({"title": "Orçamento e contratação",
        "overview": {"text": "O orçamento está apertado e a contratação usa entrevistas estruturadas.",
                     "evidence": [{"id": "e1", "quote": "O orçamento está apertado"},
                                  {"id": "e25", "quote": "entrevistas estruturadas"}],
                     "owner": null, "deadline": null},
        "topics": [{"text": "Faturas atrasadas", "evidence": [{"id": "e1", "quote": "faturas dos fornecedores chegaram atrasadas"}],
                    "owner": null, "deadline": null}],
        "decisions": [], "actions": [], "questions": []})",
};

// Both topics as one speaker's passages, each 8 seconds long and 10 seconds
// apart: Ana says the first topic, Rui the second.
inline std::vector<TranscriptUtterance> chapterScriptUtterances(const std::vector<std::string>& lines) {
    // Positions count from the start of the given list, so this expects both halves joined. Given
    // the second half alone, it would start hiring at 0 s and assign it to Ana. An empty list
    // gives an empty result.
    std::vector<TranscriptUtterance> utterances;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double start = 10.0 * static_cast<double>(i);
        // Ids count from 1 while the index counts from 0, so the line cited as e25 in the summary
        // becomes u26, from 250 s to 258 s. The 8 s length leaves a 2 s gap before the next
        // passage, so none overlap. The fixed 24 is the size of the first half: u24 is Ana's last
        // passage, ending at 238 s, and u25 is Rui's first.
        utterances.push_back({"u" + std::to_string(i + 1), start, start + 8, lines[i],
                              std::string(i < 24 ? "Ana" : "Rui"), std::nullopt});
    }
    return utterances;
}

// The whole script, both topics in order.
inline std::vector<std::string> chapterScriptLines(const ChapterScript& script) {
    // Works on a copy, because the script is a shared constant and a caller may want to replace a
    // line, such as the third with correctedLine, without affecting other tests.
    std::vector<std::string> lines = script.first;
    // Appending after the 24 lines of the first half puts the first hiring line at index 24,
    // exactly where chapterScriptUtterances changes speaker.
    lines.insert(lines.end(), script.second.begin(), script.second.end());
    return lines;
}

} // namespace mirvak::test
