// Read-only product list with search and one expandable detail row.

import { ChevronDown, ChevronRight, Search } from 'lucide-react';
import { Fragment, useEffect, useState } from 'react';
import { desktopBridge } from '../../bridge/pageShell';
import { useTexts } from '../../i18n/useTexts';
import { containerText, extraDataObject, filterProducts, valueText, type Container, type Product } from '../../shared/products';

export default function ProductsPage() {
  const { t } = useTexts();
  const [products, setProducts] = useState<Product[]>([]);
  const [containers, setContainers] = useState<Container[]>([]);
  const [search, setSearch] = useState('');
  const [expanded, setExpanded] = useState<Product['id'] | null>(null);

  useEffect(() => {
    let shown = true;
    const bridge = desktopBridge();
    Promise.all([bridge?.invoke('get-products', ''), bridge?.invoke('get-containers')])
      .then(([loadedProducts, loadedContainers]) => {
        if (!shown) return;
        setProducts(Array.isArray(loadedProducts) ? loadedProducts : []);
        setContainers(Array.isArray(loadedContainers) ? loadedContainers : []);
      })
      .catch((error) => console.error('Failed to load products', error));
    return () => {
      shown = false;
    };
  }, []);

  const listed = filterProducts(products, search);
  return (
    <div className="mx-auto flex max-w-6xl flex-col gap-4 p-6">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="text-2xl font-bold">{t('products.title')}</h1>
          <p className="text-neutral-500">
            {t('products.totalItems')}: <span data-testid="products-count">{listed.length}</span>
          </p>
        </div>
        <label className="relative w-full max-w-sm">
          <Search size={18} className="absolute top-1/2 left-3 -translate-y-1/2 text-neutral-400" />
          <input
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder={t('products.search')}
            className="h-11 w-full rounded-xl border border-neutral-300 bg-white pr-3 pl-10 dark:border-neutral-700 dark:bg-neutral-900"
          />
        </label>
      </header>
      {listed.length === 0 ? (
        <div className="rounded-2xl border border-neutral-200 bg-white p-10 text-center text-neutral-500 dark:border-neutral-800 dark:bg-neutral-900">{t('products.noProducts')}</div>
      ) : (
        <div className="overflow-hidden rounded-2xl border border-neutral-200 bg-white dark:border-neutral-800 dark:bg-neutral-900">
          <table className="w-full text-left text-sm">
            <thead className="bg-neutral-100 text-neutral-600 dark:bg-neutral-800 dark:text-neutral-300">
              <tr>
                <th className="w-8" />
                {['products.name', 'products.article', 'products.expDays', 'products.packTare', 'products.boxTare', 'products.boxLimit'].map((key) => (
                  <th key={key} className="px-3 py-2 font-medium">
                    {t(key)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {listed.map((product) => {
                const open = expanded === product.id;
                const extra = open ? extraDataObject(product.extra_data) : null;
                return (
                  <Fragment key={String(product.id)}>
                    <tr
                      data-product-id={String(product.id)}
                      onClick={() => setExpanded(open ? null : product.id)}
                      className="cursor-pointer border-t border-neutral-200 hover:bg-neutral-50 dark:border-neutral-800 dark:hover:bg-neutral-800/60"
                    >
                      <td className="pl-3 text-neutral-400">{open ? <ChevronDown size={16} /> : <ChevronRight size={16} />}</td>
                      <td className="px-3 py-3 font-medium">{product.name}</td>
                      <td className="px-3 py-3 font-mono">{product.article || '—'}</td>
                      <td className="px-3 py-3 font-mono">{product.exp_date ?? 0}</td>
                      <td className="px-3 py-3">{containerText(product.portion_container_id, containers, t)}</td>
                      <td className="px-3 py-3">{containerText(product.box_container_id, containers, t)}</td>
                      <td className="px-3 py-3 font-mono">{product.close_box_counter ?? '—'}</td>
                    </tr>
                    {open && (
                      <tr className="bg-neutral-50 dark:bg-neutral-800/40">
                        <td />
                        <td colSpan={6} className="px-3 py-3">
                          <dl className="grid grid-cols-2 gap-x-6 gap-y-1 md:grid-cols-4">
                            <dt className="text-neutral-500">{t('products.packLabel')}</dt>
                            <dd className="font-mono">{product.templates_pack_label ? `#${product.templates_pack_label}` : '—'}</dd>
                            <dt className="text-neutral-500">{t('products.boxLabel')}</dt>
                            <dd className="font-mono">{product.templates_box_label ? `#${product.templates_box_label}` : '—'}</dd>
                            <dt className="text-neutral-500">ID</dt>
                            <dd className="font-mono">{String(product.id)}</dd>
                            <dt className="text-neutral-500">
                              {t('products.packTare')} ({t('products.gram')})
                            </dt>
                            <dd className="font-mono">{product.portion_weight ?? '—'}</dd>
                          </dl>
                          {extra && (
                            <div className="mt-3">
                              <div className="mb-1 font-medium">{t('products.extraData')}</div>
                              <dl className="grid grid-cols-2 gap-x-6 gap-y-1 md:grid-cols-4">
                                {Object.entries(extra).map(([key, value]) => (
                                  <Fragment key={key}>
                                    <dt className="text-neutral-500">{key}</dt>
                                    <dd className="font-mono">{valueText(value)}</dd>
                                  </Fragment>
                                ))}
                              </dl>
                            </div>
                          )}
                        </td>
                      </tr>
                    )}
                  </Fragment>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
