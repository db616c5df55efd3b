// This language's texts as one chunk, like every other language's: a user of
// another language never downloads them unless a text is missing there.
import { mergeFiles } from "../dictionaries"

export default mergeFiles(import.meta.glob("./*.json", { eager: true, import: "default" }))
