export declare const LANGS: string[]
export declare const RU_SAME_AS_EN_VALUES: string[]
export declare const RU_SAME_AS_EN_KEYS: string[]
export type FlatDictionary = Map<string, string | string[]>
export declare function loadDictionaries(dictRoot: string, problems: string[]): Record<string, FlatDictionary>
export declare function compareLanguages(dicts: Record<string, FlatDictionary>): string[]
export declare function usedKeys(source: string): string[]
export declare function checkUsedKeys(dicts: Record<string, FlatDictionary>, sourceRoot: string): string[]
export declare function checkAll(root: string): string[]
