// This language's texts as one chunk, loaded when the interface switches to it.
import { mergeFiles } from "../dictionaries"

export default mergeFiles(import.meta.glob("./*.json", { eager: true, import: "default" }))
