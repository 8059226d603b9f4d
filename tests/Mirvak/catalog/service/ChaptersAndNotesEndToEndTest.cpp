// A finished eight-minute meeting on two topics, budget and invoices, then
// hiring and interviews from 240 s on, in English and in Portuguese: its
// chapters come from the real analysers, keep a renamed title across a
// corrected revision, lose it on a rebuild, and end up in a notes file with
// every section, the summary among them.

#include "Mirvak/catalog/CatalogService.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ChapterArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

struct Script {
    const char* name;
    std::vector<std::string> first;  // said from 0 s, one line every 10 s
    std::vector<std::string> second; // said from 240 s
    std::vector<std::string> firstKeywords;
    std::vector<std::string> secondKeywords;
    std::string correctedLine; // replaces the third line
    std::string summaryAnswer;
};

const Script english = {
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

const Script portuguese = {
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

bool hasAny(const std::vector<std::string>& keywords, const std::vector<std::string>& wanted) {
    for (const std::string& keyword : keywords) {
        for (const std::string& candidate : wanted) {
            if (text::folded(keyword) == text::folded(candidate)) {
                return true;
            }
        }
    }
    return false;
}

class ChapterMeetingFixture : public test::LibraryFixture {
protected:
    fs::path addFixtureMeeting() const {
        Meeting meeting("Budget and hiring", 100.0,
                        {Source{"mic/main", "Microphone", "microphone"},
                         Source{"application_audio", "", "audio"}, Source{"meeting_view", "Window", "video"}},
                        std::string("mic/main"));
        meeting.startedAt = Date::parseISO8601("2025-03-04T09:15:00Z");
        meeting.timezone = "Europe/Lisbon";
        meeting.state = SessionState::finalized;
        return archive().create(meeting);
    }

    TranscriptDocument revision(const fs::path& folder, const std::string& id, const std::vector<std::string>& lines,
                                double createdAt, std::optional<std::string> parent = std::nullopt) const {
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double start = 10.0 * static_cast<double>(i);
            utterances.push_back({"u" + std::to_string(i + 1), start, start + 8, lines[i],
                                  std::string(i < 24 ? "Ana" : "Rui"), std::nullopt});
        }
        TranscriptDocument document(id, meetingAt(folder).id(), "mic/main", "model", "en", utterances);
        document.createdAt = Date{createdAt};
        if (parent) {
            document.parentVersionID = parent;
            document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
        }
        TranscriptArtifacts::save(document, folder);
        return document;
    }

    CatalogService service{archive()};
};

class ChaptersAndNotesEndToEndTest : public ChapterMeetingFixture, public ::testing::WithParamInterface<Script> {};
class ChaptersConsoleTest : public ChapterMeetingFixture {};

TEST_P(ChaptersAndNotesEndToEndTest, ChaptersTitlesAndNotes) {
    const Script& script = GetParam();
    const fs::path folder = addFixtureMeeting();
    const ArchiveEntry entry(folder, meetingAt(folder));
    std::vector<std::string> lines = script.first;
    lines.insert(lines.end(), script.second.begin(), script.second.end());
    const TranscriptDocument machine = revision(folder, "R1", lines, 1.74e9);

    const MeetingChapterSnapshot first = service.chapterSnapshot(entry, TranscriptArtifacts::loadAll(folder)).get();
    ASSERT_GE(first.chapters.size(), 2u);
    EXPECT_EQ(first.problem, std::nullopt);
    bool nearSwitch = false;
    for (std::size_t i = 1; i < first.chapters.size(); ++i) {
        nearSwitch = nearSwitch || std::abs(first.chapters[i].start - 240) <= 90;
    }
    EXPECT_TRUE(nearSwitch);
    EXPECT_TRUE(hasAny(first.chapters.front().keywords, script.firstKeywords)) << first.chapters.front().generatedTitle;
    EXPECT_TRUE(hasAny(first.chapters.back().keywords, script.secondKeywords)) << first.chapters.back().generatedTitle;

    // Renamed, then a corrected revision: the chapters are computed again
    // and keep the title.
    ChapterArtifacts::rename(first.chapters.front().id, "Money matters", folder, entry.meeting.id());
    lines[2] = script.correctedLine;
    const TranscriptDocument corrected = revision(folder, "R2", lines, 1.74e9 + 60, machine.id);
    const MeetingChapterSnapshot second = service.chapterSnapshot(entry, TranscriptArtifacts::loadAll(folder)).get();
    EXPECT_EQ(second.chapters.front().customTitle, "Money matters");
    EXPECT_EQ(ChapterArtifacts::load(folder, entry.meeting.id())->transcriptRevisions,
              (std::map<std::string, std::string>{{"mic/main", "R2"}}));

    // A rebuild drops it.
    for (const MeetingChapter& chapter : service.rebuildChapters(entry, TranscriptArtifacts::loadAll(folder)).get()) {
        EXPECT_EQ(chapter.customTitle, std::nullopt);
    }
    ChapterArtifacts::rename(first.chapters.front().id, "Money matters", folder, entry.meeting.id());

    // Everything else the notes can hold.
    MomentArtifacts::save({MomentMarker{"m1", 75, "Late invoices", "Ask the vendor.\nTwice."}}, folder,
                          entry.meeting.id());
    service.applyActionItemChange(ActionItemChange::add("Send the paid invoices", 60, "mic/main"), entry).get();
    {
        Catalog catalog(base() / "catalog.sqlite");
        SummaryPlanner::enqueue({corrected}, folder, "model", "model-fp", catalog);
    }
    SummaryDocument summary =
        SummaryDocument::generate("S1", script.summaryAnswer, SummaryEvidence::transcripts({corrected}),
                                  entry.meeting.id(), "model", "model-fp",
                                  SummaryPlanner::fingerprint({corrected}, "summary/4"));
    summary.createdAt = Date::parseISO8601("2025-03-04T10:00:00Z");
    SummaryArtifacts::save(summary, folder);

    const MeetingNotesExportSnapshot snapshot = service.notesExportSnapshot(entry).get();
    ASSERT_TRUE(snapshot.hasSummary()) << snapshot.summaryProblem.value_or("");
    EXPECT_FALSE(snapshot.summaryUsesEarlierTranscripts());
    const fs::path destination = base() / (std::string(script.name) + ".md");
    service.exportNotes(snapshot, {true, true, true, true}, destination).get();

    const std::string golden = std::string(MIRVAK_SOURCE_DIR) + "/tests/Mirvak/catalog/service/golden/notes-" +
                               script.name + ".md";
    if (std::getenv("MIRVAK_UPDATE_GOLDEN")) {
        writeFile(golden, readFile(destination));
    }
    EXPECT_EQ(readFile(destination), readFile(golden));
}

// The console verbs, as a real process: chapters, a rename, a rebuild and
// the notes export.
TEST_F(ChaptersConsoleTest, ConsoleVerbs) {
    const fs::path folder = addFixtureMeeting();
    std::vector<std::string> lines = english.first;
    lines.insert(lines.end(), english.second.begin(), english.second.end());
    revision(folder, "R1", lines, 1.74e9);
    const auto console = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--library", root().string()});
        ChildProcess::Options options;
        options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests" / "artifacts-console";
        options.arguments = std::move(arguments);
        return ChildProcess::run(options);
    };

    const auto listed = console({"chapters", folder.string()});
    ASSERT_TRUE(listed.status.succeeded()) << listed.standardError;
    const nlohmann::json chapters = json::parse(listed.standardOutput)["chapters"];
    ASSERT_GE(chapters.size(), 2u);
    const std::string id = chapters[0]["id"];

    const auto renamed = console({"rename-chapter", folder.string(), id, "Money\nmatters"});
    ASSERT_TRUE(renamed.status.succeeded()) << renamed.standardError;
    EXPECT_EQ(json::parse(renamed.standardOutput)["chapters"][0]["customTitle"], "Money matters");
    const auto missing = console({"rename-chapter", folder.string(), "chapter-7", "X"});
    EXPECT_EQ(missing.status.code, 1);
    EXPECT_EQ(missing.standardError,
              "This chapter changed after the transcript was updated. Reload the meeting and try again.\n");

    const auto printed = console({"notes-export", folder.string(), "--transcripts"});
    ASSERT_TRUE(printed.status.succeeded()) << printed.standardError;
    EXPECT_NE(printed.standardOutput.find("- 0:00 \u2014 Money matters\n"), std::string::npos);
    EXPECT_NE(printed.standardOutput.find("## Transcripts"), std::string::npos);

    const auto rebuilt = console({"chapters", folder.string(), "--rebuild"});
    ASSERT_TRUE(rebuilt.status.succeeded()) << rebuilt.standardError;
    EXPECT_FALSE(json::parse(rebuilt.standardOutput)["chapters"][0].contains("customTitle"));

    const fs::path destination = base() / "notes.md";
    const auto saved = console({"notes-export", folder.string(), destination.string()});
    ASSERT_TRUE(saved.status.succeeded()) << saved.standardError;
    EXPECT_NE(readFile(destination).find("## Transcripts"), std::string::npos);
    const auto refused = console({"notes-export", folder.string(), (folder / "inside.md").string()});
    EXPECT_EQ(refused.status.code, 1);
    EXPECT_FALSE(fs::exists(folder / "inside.md"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ChaptersAndNotesEndToEndTest, ::testing::Values(english, portuguese),
                         [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
