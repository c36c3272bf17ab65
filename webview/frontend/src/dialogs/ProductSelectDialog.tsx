// Product selection for the station screens, with search and a touch keyboard.

import { Delete, Keyboard, Search, X } from 'lucide-react';
import { useState } from 'react';
import { useTexts } from '../i18n/useTexts';
import { filterProducts, type Product } from '../shared/products';
import { keyCharacter, LAYOUT_ROWS, type KeyboardLayout } from './keyboard';
import { Modal } from './Modal';

export interface ProductSelectDialogProps<T extends Product> {
  products: readonly T[];
  onSelect: (product: T) => void;
  onClose: () => void;
}

export default function ProductSelectDialog<T extends Product>({ products, onSelect, onClose }: ProductSelectDialogProps<T>) {
  const { t } = useTexts();
  const [search, setSearch] = useState('');
  const [keyboardShown, setKeyboardShown] = useState(false);
  const [layout, setLayout] = useState<KeyboardLayout>('ru');
  const [shift, setShift] = useState(false);
  const listed = filterProducts(products, search);
  const backspace = () => setSearch((value) => value.slice(0, -1));
  const keyClass = 'h-12 min-w-0 flex-1 !px-0 text-lg';

  return (
    <Modal layer={300} className="flex h-[90vh] w-full max-w-4xl flex-col p-4">
      <div className="mb-3 flex items-center gap-2">
        <label className="relative flex-1">
          <Search size={18} className="absolute top-1/2 left-3 -translate-y-1/2 text-neutral-400" />
          <input
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            onFocus={() => setKeyboardShown(true)}
            placeholder="Поиск номенклатуры или артикула..."
            className="h-12 w-full rounded-xl border border-neutral-300 bg-white pr-3 pl-10 text-lg dark:border-neutral-700 dark:bg-neutral-800"
          />
        </label>
        <button type="button" aria-label="keyboard" className="h-12" onClick={() => setKeyboardShown((shown) => !shown)}>
          <Keyboard size={20} />
        </button>
        <button type="button" aria-label="close" className="h-12" onClick={onClose}>
          <X size={20} />
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {listed.length === 0 ? (
          <div className="p-8 text-center text-neutral-500">{t('ws.noProducts')}</div>
        ) : (
          <ul className="flex flex-col gap-2">
            {listed.map((product) => (
              <li key={String(product.id)}>
                <button type="button" onClick={() => onSelect(product)} className="flex w-full flex-col items-start !bg-neutral-50 text-left hover:!bg-emerald-50 dark:!bg-neutral-800">
                  <span className="font-semibold">{product.name}</span>
                  <span className="text-sm text-neutral-500">
                    {t('products.article')}: {product.article || '—'}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      {keyboardShown && (
        <div className="mt-3 flex flex-col gap-1.5 rounded-xl bg-neutral-100 p-2 dark:bg-neutral-800" data-testid="touch-keyboard">
          {LAYOUT_ROWS[layout].map((row, index) => (
            <div key={index} className="flex gap-1.5">
              {index === 3 && (
                <button type="button" aria-pressed={shift} className={`${keyClass} ${shift ? '!bg-emerald-600 text-white' : ''}`} onClick={() => setShift((on) => !on)}>
                  ⇧
                </button>
              )}
              {row.map((key) => {
                const character = keyCharacter(key, shift);
                return (
                  <button key={key} type="button" className={keyClass} onClick={() => setSearch((value) => value + character)}>
                    {character}
                  </button>
                );
              })}
              {index === 0 && (
                <button type="button" aria-label="backspace" className={keyClass} onClick={backspace}>
                  <Delete size={18} className="mx-auto" />
                </button>
              )}
            </div>
          ))}
          <div className="flex gap-1.5">
            <button type="button" className="h-12 w-20" onClick={() => setLayout((current) => (current === 'ru' ? 'en' : 'ru'))}>
              {layout}
            </button>
            <button type="button" className="h-12 flex-1" onClick={() => setSearch((value) => value + ' ')}>
              Пробел
            </button>
            <button type="button" aria-label="backspace" className="h-12 w-20" onClick={backspace}>
              <Delete size={18} className="mx-auto" />
            </button>
          </div>
        </div>
      )}
    </Modal>
  );
}
