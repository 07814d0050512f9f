// The achievements and daily quests of a server whose settings name none. Texts are in the
// order of the language index: English, Turkish, German, Russian, Spanish, Italian,
// Azerbaijani, French, Dutch, Arabic, Ukrainian.
#include "server/task_catalog.h"

namespace wordsky::server {

namespace {

// A raw string, so the JSON's quotes need no escapes; the text ends at `)JSON"`. It has the shape
// parseAchievements reads: each text list holds one entry per language, in the order given at the
// top, and adding a language means extending every list. The JSON parser takes neither comments
// nor trailing commas. The text must reach it as UTF-8, and the 256-byte limit counts bytes:
// "Охотник за словами" is 18 characters but 34 bytes. Target ids are stored with a player's
// awards, so a renamed target counts as not yet collected.
const char* kAchievements = R"JSON([
  {"id": "answers", "counter": "correct_answers", "icon": "answers",
   "name": ["Word Hunter", "Kelime Avcısı", "Wortjäger", "Охотник за словами",
            "Cazador de palabras", "Cacciatore di parole", "Söz ovçusu", "Chasseur de mots",
            "Woordenjager", "صائد الكلمات", "Мисливець за словами"],
   "target_name": ["Correct answers", "Doğru cevaplar", "Richtige Antworten",
                   "Правильные ответы", "Respuestas correctas", "Risposte corrette",
                   "Düzgün cavablar", "Bonnes réponses", "Goede antwoorden", "إجابات صحيحة",
                   "Правильні відповіді"],
   "description": ["Give {value} correct answers.", "{value} doğru cevap ver.",
                   "Gib {value} richtige Antworten.", "Дай {value} правильных ответов.",
                   "Da {value} respuestas correctas.", "Dai {value} risposte corrette.",
                   "{value} düzgün cavab ver.", "Donne {value} bonnes réponses.",
                   "Geef {value} goede antwoorden.", "أجب {value} إجابة صحيحة.",
                   "Дай {value} правильних відповідей."],
   "targets": [
     {"id": "answers-10", "target": 10, "rewards": [{"type": "tp", "value": 50}]},
     {"id": "answers-50", "target": 50, "rewards": [{"type": "tp", "value": 100}, {"type": "ruby", "value": 2}]},
     {"id": "answers-100", "target": 100, "rewards": [{"type": "tp", "value": 200}, {"type": "ruby", "value": 5}]},
     {"id": "answers-500", "target": 500, "rewards": [{"type": "ruby", "value": 25}]}]},
  {"id": "episodes", "counter": "episodes_won", "icon": "episodes",
   "name": ["Explorer", "Kâşif", "Entdecker", "Исследователь", "Explorador", "Esploratore",
            "Kəşfiyyatçı", "Explorateur", "Ontdekker", "مستكشف", "Дослідник"],
   "target_name": ["Episodes won", "Kazanılan bölümler", "Gewonnene Episoden",
                   "Выигранные эпизоды", "Episodios ganados", "Episodi vinti",
                   "Qazanılan epizodlar", "Épisodes gagnés", "Gewonnen afleveringen",
                   "حلقات مربوحة", "Виграні епізоди"],
   "description": ["Win {value} episodes.", "{value} bölüm kazan.", "Gewinne {value} Episoden.",
                   "Выиграй {value} эпизодов.", "Gana {value} episodios.", "Vinci {value} episodi.",
                   "{value} epizod qazan.", "Gagne {value} épisodes.", "Win {value} afleveringen.",
                   "اربح {value} حلقات.", "Виграй {value} епізодів."],
   "targets": [
     {"id": "episodes-1", "target": 1, "rewards": [{"type": "tp", "value": 50}]},
     {"id": "episodes-5", "target": 5, "rewards": [{"type": "tp", "value": 150}]},
     {"id": "episodes-20", "target": 20, "rewards": [{"type": "tp", "value": 300}, {"type": "ruby", "value": 5}]},
     {"id": "episodes-50", "target": 50, "rewards": [{"type": "ruby", "value": 25}]}]},
  {"id": "duels", "counter": "duels_won", "icon": "duels",
   "name": ["Champion", "Şampiyon", "Champion", "Чемпион", "Campeón", "Campione", "Çempion",
            "Champion", "Kampioen", "بطل", "Чемпіон"],
   "target_name": ["Duels won", "Kazanılan düellolar", "Gewonnene Duelle", "Выигранные дуэли",
                   "Duelos ganados", "Duelli vinti", "Qazanılan duellər", "Duels gagnés",
                   "Gewonnen duels", "مبارزات مربوحة", "Виграні дуелі"],
   "description": ["Win {value} duels.", "{value} düello kazan.", "Gewinne {value} Duelle.",
                   "Выиграй {value} дуэлей.", "Gana {value} duelos.", "Vinci {value} duelli.",
                   "{value} duel qazan.", "Gagne {value} duels.", "Win {value} duels.",
                   "اربح {value} مبارزات.", "Виграй {value} дуелей."],
   "targets": [
     {"id": "duels-1", "target": 1, "rewards": [{"type": "tp", "value": 50}]},
     {"id": "duels-10", "target": 10, "rewards": [{"type": "tp", "value": 200}]},
     {"id": "duels-50", "target": 50, "rewards": [{"type": "tp", "value": 500}, {"type": "ruby", "value": 10}]},
     {"id": "duels-100", "target": 100, "rewards": [{"type": "ruby", "value": 30}]}]},
  {"id": "friends", "counter": "friends", "icon": "friends",
   "name": ["Popular", "Popüler", "Beliebt", "Популярный", "Popular", "Popolare", "Məşhur",
            "Populaire", "Populair", "محبوب", "Популярний"],
   "target_name": ["Friends", "Arkadaşlar", "Freunde", "Друзья", "Amigos", "Amici", "Dostlar",
                   "Amis", "Vrienden", "أصدقاء", "Друзі"],
   "description": ["Have {value} friends at once.", "Aynı anda {value} arkadaşın olsun.",
                   "Habe {value} Freunde gleichzeitig.", "Имей {value} друзей одновременно.",
                   "Ten {value} amigos a la vez.", "Abbi {value} amici contemporaneamente.",
                   "Eyni anda {value} dostun olsun.", "Aie {value} amis en même temps.",
                   "Heb {value} vrienden tegelijk.", "كوِّن {value} أصدقاء في وقت واحد.",
                   "Май {value} друзів одночасно."],
   "targets": [
     {"id": "friends-1", "target": 1, "rewards": [{"type": "tp", "value": 50}]},
     {"id": "friends-5", "target": 5, "rewards": [{"type": "tp", "value": 150}]},
     {"id": "friends-10", "target": 10, "rewards": [{"type": "ruby", "value": 5}]},
     {"id": "friends-25", "target": 25, "rewards": [{"type": "ruby", "value": 15}]}]},
  {"id": "words", "counter": "words_learned", "icon": "words",
   "name": ["Word Collector", "Kelime Koleksiyoncusu", "Wortsammler", "Собиратель слов",
            "Coleccionista de palabras", "Collezionista di parole", "Söz kolleksiyaçısı",
            "Collectionneur de mots", "Woordenverzamelaar", "جامع الكلمات", "Збирач слів"],
   "target_name": ["Words learned", "Öğrenilen kelimeler", "Gelernte Wörter", "Выученные слова",
                   "Palabras aprendidas", "Parole imparate", "Öyrənilən sözlər", "Mots appris",
                   "Geleerde woorden", "كلمات متعلمة", "Вивчені слова"],
   "description": ["Learn {value} different words.", "{value} farklı kelime öğren.",
                   "Lerne {value} verschiedene Wörter.", "Выучи {value} разных слов.",
                   "Aprende {value} palabras distintas.", "Impara {value} parole diverse.",
                   "{value} müxtəlif söz öyrən.", "Apprends {value} mots différents.",
                   "Leer {value} verschillende woorden.", "تعلّم {value} كلمة مختلفة.",
                   "Вивчи {value} різних слів."],
   "targets": [
     {"id": "words-10", "target": 10, "rewards": [{"type": "tp", "value": 50}]},
     {"id": "words-50", "target": 50, "rewards": [{"type": "tp", "value": 150}]},
     {"id": "words-100", "target": 100, "rewards": [{"type": "tp", "value": 300}, {"type": "ruby", "value": 5}]},
     {"id": "words-250", "target": 250, "rewards": [{"type": "ruby", "value": 20}]}]},
  {"id": "shares", "counter": "shares", "icon": "shares",
   "name": ["Storyteller", "Hikâye Anlatıcısı", "Erzähler", "Рассказчик", "Narrador",
            "Narratore", "Hekayəçi", "Conteur", "Verteller", "راوي القصص", "Оповідач"],
   "target_name": ["Shares", "Paylaşımlar", "Geteilte Fotos", "Публикации", "Compartidos",
                   "Condivisioni", "Paylaşımlar", "Partages", "Gedeeld", "مشاركات", "Поширення"],
   "description": ["Share {value} photo results.", "{value} fotoğraf sonucu paylaş.",
                   "Teile {value} Fotoergebnisse.", "Поделись {value} результатами фото.",
                   "Comparte {value} resultados de fotos.", "Condividi {value} risultati di foto.",
                   "{value} foto nəticəsini paylaş.", "Partage {value} résultats de photo.",
                   "Deel {value} fotoresultaten.", "شارك {value} نتائج صور.",
                   "Поділися {value} результатами фото."],
   "targets": [
     {"id": "shares-1", "target": 1, "rewards": [{"type": "tp", "value": 30}]},
     {"id": "shares-5", "target": 5, "rewards": [{"type": "tp", "value": 100}]},
     {"id": "shares-20", "target": 20, "rewards": [{"type": "ruby", "value": 5}]},
     {"id": "shares-50", "target": 50, "rewards": [{"type": "ruby", "value": 15}]}]}
])JSON";

// Daily quests in the shape parseQuests reads. `name` is the whole instruction, with "{value}"
// standing for the target; a "description" or "target_name" key, as achievements have, would be
// refused as unknown. Awards are stored by player, day and quest id, so the same id can be
// collected again on another day. Daily counters belong to a counter, not to a quest: two quests
// on "correct_answers" would advance together. Collecting all four in one day grants 50 + 60 + 40
// + 40 = 190 tp and 2 ruby, a sum to keep in mind when changing a reward.
const char* kQuests = R"JSON([
  {"id": "daily-answers", "counter": "correct_answers", "icon": "answers", "target": 20,
   "name": ["Give {value} correct answers.", "{value} doğru cevap ver.",
            "Gib {value} richtige Antworten.", "Дай {value} правильных ответов.",
            "Da {value} respuestas correctas.", "Dai {value} risposte corrette.",
            "{value} düzgün cavab ver.", "Donne {value} bonnes réponses.",
            "Geef {value} goede antwoorden.", "أجب {value} إجابة صحيحة.",
            "Дай {value} правильних відповідей."],
   "rewards": [{"type": "tp", "value": 50}]},
  {"id": "daily-episodes", "counter": "episodes_won", "icon": "episodes", "target": 2,
   "name": ["Win {value} episodes.", "{value} bölüm kazan.", "Gewinne {value} Episoden.",
            "Выиграй {value} эпизодов.", "Gana {value} episodios.", "Vinci {value} episodi.",
            "{value} epizod qazan.", "Gagne {value} épisodes.", "Win {value} afleveringen.",
            "اربح {value} حلقات.", "Виграй {value} епізодів."],
   "rewards": [{"type": "tp", "value": 60}]},
  {"id": "daily-duels", "counter": "duels_won", "icon": "duels", "target": 2,
   "name": ["Win {value} duels.", "{value} düello kazan.", "Gewinne {value} Duelle.",
            "Выиграй {value} дуэлей.", "Gana {value} duelos.", "Vinci {value} duelli.",
            "{value} duel qazan.", "Gagne {value} duels.", "Win {value} duels.",
            "اربح {value} مبارزات.", "Виграй {value} дуелей."],
   "rewards": [{"type": "tp", "value": 40}, {"type": "ruby", "value": 2}]},
  {"id": "daily-words", "counter": "words_learned", "icon": "words", "target": 5,
   "name": ["Learn {value} new words.", "{value} yeni kelime öğren.",
            "Lerne {value} neue Wörter.", "Выучи {value} новых слов.",
            "Aprende {value} palabras nuevas.", "Impara {value} parole nuove.",
            "{value} yeni söz öyrən.", "Apprends {value} nouveaux mots.",
            "Leer {value} nieuwe woorden.", "تعلّم {value} كلمات جديدة.",
            "Вивчи {value} нових слів."],
   "rewards": [{"type": "tp", "value": 40}]}
])JSON";

}  // namespace

// Hands out a reference to one shared table instead of a copy. The table lives until the program's
// static objects are destroyed, so callers may keep the reference while the server runs. It is the
// raw JSON form, as a settings value would be: the rules on ids, text counts and rising targets
// are applied by parseAchievements, not here. In the "answers" ladder, for instance, that parser
// gives the targets 10, 50, 100 and 500 the orders 0 to 3, and a counter at 50 has reached the
// first two.
const nlohmann::json& seededAchievementsTable() {
    // Parsed on the first call and kept for later ones; C++ makes threads that arrive together
    // wait for that one initialization. A syntax slip in the text above compiles without complaint
    // and shows up here as a nlohmann::json::parse_error. The static then stays uninitialized, so
    // the next call parses again and throws again.
    static const nlohmann::json table = nlohmann::json::parse(kAchievements);
    return table;
}

// The daily counterpart, with its own static, so a server that needs one default table does not
// parse the other. The same lifetime holds for the reference. Callers get it as const, which
// matters because the object is shared: a caller wanting a changed table has to copy it first.
// Field checks are again left to the parser, which would for example refuse a quest here that
// counts "friends".
const nlohmann::json& seededQuestsTable() {
    // Keep the `=` form. With braces, nlohmann::json may take the parsed value as the one element
    // of a new array, depending on the compiler. The table would then be a list holding a list,
    // and parseQuests would stop at entry 0 with "not an object".
    static const nlohmann::json table = nlohmann::json::parse(kQuests);
    return table;
}

}  // namespace wordsky::server
