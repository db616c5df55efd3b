// The chat view at the top of its item page; its own chunk, loaded on first use.
export { SimpleTitleEditor as default } from "../../items/item/SimpleTitleEditor"
